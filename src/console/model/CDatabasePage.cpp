/*
 * Moves the statistics database's settings between the configuration and DatabaseRows, keeps the
 * SQL Server lookup lists current as rows change, and tests a connection. Fill reads the rows and
 * runs the lookups only when the type row shows "SQL". OnPropertyChanged marks the page modified
 * and repeats the database lookup when the server or the login changes. CommitSettings writes the
 * rows back and reinitialises the shared CReporting. The test builds its own probe CReporting,
 * collects its report in m_strReport and sends it to the admin log and the tasks pane.
 */
#include "console/model/CDatabasePage.h"

#include <chrono>
#include <cstdio>

#include "config/CMasterConfig.h"
#include "console/model/ConsoleServices.h"
#include "logging/CLogging.h"
#include "platform/LogLine.h"
#include "statistics/CReporting.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace console {

namespace {
// The authentication row is compared with this text to decide on a Windows login, so it must stay
// the first AuthTexts entry.
constexpr const char* kWindows = "Windows";

// The stored type is an index into TypeTexts; a value outside it, e.g. 5, gives an empty row text.
std::string TypeText(int type)
{
    const std::vector<std::string> types = CDatabasePage::TypeTexts();
    return type >= 0 && type < static_cast<int>(types.size()) ? types[static_cast<size_t>(type)] : std::string();
}

std::string ElapsedText(std::chrono::steady_clock::time_point since)
{
    // Seconds with four decimals, e.g. "CheckDB 0.2500".
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - since;
    char text[64];
    std::snprintf(text, sizeof text, "CheckDB %.4f", elapsed.count());
    return text;
}
}  // namespace

CDatabasePage::CDatabasePage(CMasterConfig& config, DatabasePageServices services)
    : CFormViewEx(config), m_services(std::move(services))
{
}

std::vector<std::string> CDatabasePage::TypeTexts()
{
    // Fill shows a stored type by its position here, so this order must follow the stored type
    // numbers.
    return {"Access", "SQL", "MySQL"};
}

std::vector<std::string> CDatabasePage::AuthTexts()
{
    return {kWindows, "SQL Server"};
}

void CDatabasePage::Fill()
{
    const CMasterConfig& config = Config();
    m_rows.use = config.UseDatabase != 0;
    m_rows.type = TypeText(config.DatabaseType);
    m_rows.path = config.AccessDatabase;
    m_rows.server = config.SqlServerName;
    m_rows.database = config.SqlDatabase;
    // A nonzero flag shows "Windows"; zero shows "SQL Server".
    m_rows.authMethod = AuthTexts()[config.m_bWindowsAuth != 0 ? 0 : 1];
    m_rows.user = config.SqlServerUser;
    m_rows.password = config.SqlServerPassword;
    // The lookups show no error: without results the rows simply offer no options.
    if (!RowsShowSqlServer())
        return;
    (void)m_enumerator.EnumerateServers();
    // Databases are listed only when use is on and the statistics database is still enabled in
    // this process.
    if (m_rows.use && m_services.reporting.m_bEnabled != 0)
        (void)m_enumerator.EnumerateDatabases(config.SqlServerName, config.SqlServerUser, config.SqlServerPassword,
                                              config.m_bWindowsAuth);
}

bool CDatabasePage::RowsShowSqlServer() const
{
    // The type row's text decides, not the stored type.
    return CReporting::DatabaseTypeFromName(m_rows.type) == DatabaseSqlServer;
}

bool CDatabasePage::RowsUseWindowsLogin() const
{
    // Compared without regard to letter case.
    return util::EqualsNoCase(m_rows.authMethod, kWindows);
}

void CDatabasePage::CommitSettings()
{
    CMasterConfig& config = Config();
    config.UseDatabase = m_rows.use ? 1 : 0;
    config.DatabaseType = CReporting::DatabaseTypeFromName(m_rows.type);
    config.AccessDatabase = m_rows.path;
    config.SqlServerName = m_rows.server;
    config.SqlDatabase = m_rows.database;
    config.m_bWindowsAuth = RowsUseWindowsLogin() ? 1 : 0;
    config.SqlServerUser = m_rows.user;
    config.SqlServerPassword = m_rows.password;
    // The console uses the new database at once.
    m_services.reporting.Init(config.DatabaseType, config.m_bWindowsAuth, config.UseDatabase, config.AccessDatabase,
                              config.SqlServerUser, config.SqlServerPassword, config.SqlServerName,
                              config.SqlDatabase);
}

void CDatabasePage::OnPropertyChanged(const std::string& property)
{
    // Every change marks the page modified, including changes that start no lookup.
    MarkModified();
    if (property != kServer && property != kUser && property != kPassword)
        return;
    // Cleared first, so a skipped or failed lookup leaves no list from the previous server.
    m_enumerator.m_arrDatabases.clear();
    // The type row as the page shows it decides, not the stored type: a type just switched to
    // "SQL" lists the databases, one switched away lists none.
    if (RowsShowSqlServer())
        (void)m_enumerator.EnumerateDatabases(m_rows.server, m_rows.user, m_rows.password,
                                              RowsUseWindowsLogin() ? 1 : 0);
}

int CDatabasePage::OnConnectionTest()
{
    const int type = CReporting::DatabaseTypeFromName(m_rows.type);
    // "Access" tests the path row; the other types test the database name row.
    const std::string& database = type == DatabaseAccess ? m_rows.path : m_rows.database;
    const int result = CheckDB(RowsUseWindowsLogin(), type, m_rows.server, database, m_rows.user, m_rows.password);
    // A database switched off for this process after a connection error is used again.
    if (result == 1)
        m_services.reporting.m_bEnabled = Config().UseDatabase;
    return result;
}

int CDatabasePage::CheckDB(bool windowsLogin, int type, const std::string& server, const std::string& database,
                           const std::string& user, const std::string& password)
{
    const auto started = std::chrono::steady_clock::now();
    // Cleared on every test, so LastReport holds only this test's lines.
    m_strReport.clear();
    Log("Start DB connection test");
    // A probe with the page's values opens the session exactly as the statistics database
    // would (same connection texts, same quoting); it logs nothing itself.
    CReporting probe(ReportingEnvironment{nullptr, nullptr, {}, m_services.dataFolder, 1});
    // Use is passed as 1. For "Access" the file goes in as the access path and the SQL database
    // name stays empty; for the other types it is the other way round.
    probe.Init(type, windowsLogin ? 1 : 0, 1, type == DatabaseAccess ? database : std::string(), user, password,
               server, type == DatabaseAccess ? std::string() : database);
    int result = 0;
    // A missing SQLite file is reported without an open attempt, and no elapsed time is logged for
    // it.
    if (type == DatabaseAccess && !CUtility::FileExists(probe.AccessDatabaseFile())) {
        Report("Database not existing");
    } else {
        if (const platform::Result<void> opened = probe.TestConnection(); opened.Ok()) {
            Report("connection succeed");
            result = 1;
        } else {
            // The back end's failure text becomes the report.
            Report(opened.Error().text);
        }
        Log(ElapsedText(started));
    }
    // The whole report goes to the tasks pane with the admin-log link, whether the test passed or
    // failed.
    m_services.statusPane.SetLogTask(m_strReport, true, LogKindAdmin);
    return result;
}

void CDatabasePage::Report(const std::string& text)
{
    m_strReport += text;
    // Report keeps the text for the pane and also logs it; Log only logs.
    Log(text);
}

void CDatabasePage::Log(const std::string& text) const
{
    // Without a log the report reaches only the tasks pane.
    if (m_services.log != nullptr)
        m_services.log->WriteOldLogEntry(LogLevelNormal, LogKindAdmin, text);
}

}  // namespace console
