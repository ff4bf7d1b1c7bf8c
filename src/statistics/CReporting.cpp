/*
 * Manages the statistics database's connection and the common path every statement takes. Init
 * stores the settings, BuildConnectionString and OpenSession turn them into a SOCI session for the
 * configured type, and Acquire hands a statement either the caller's session or the shared one,
 * opening it lazily through OpenDBConnection. That opening checks the SQLite marker, opens the
 * session, checks the schema once and updates the held-rows marker. Every failure takes one route:
 * ErrorText masks the password and Log writes the line. EndRunIfLocked then switches the database
 * off for a lock, and otherwise ReportUnusable tells the failure sink once. m_bEnabled,
 * m_bSwitchedOn and m_bLocked decide whether anything runs, and in this file only Init and
 * BeginRun turn it on again.
 */
#include "statistics/CReporting.h"

#include <soci/soci.h>

#include <chrono>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

#include "config/CMasterConfig.h"
#include "statistics/CSQLInfoEnumerator.h"
#include "statistics/DatabaseError.h"
#include "statistics/HeldRowsMarker.h"
#include "statistics/SociBackends.h"
#include "logging/CLogging.h"
#include "platform/Invariant.h"
#include "platform/SecureClear.h"
#include "platform/Version.h"
#include "util/PasswordValues.h"
#include "util/Text.h"

namespace {

// The effective user's account name, which MySqlConnection receives; it is empty when the user
// database has no entry for the ID.
std::string SystemUserName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

// Elapsed time as a log line with four decimals; for example, 0.25 seconds reads "OpenDBConnection
// 0.2500".
std::string Seconds(std::chrono::steady_clock::time_point since)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - since;
    char text[64];
    std::snprintf(text, sizeof text, "OpenDBConnection %.4f", elapsed.count());
    return text;
}

}  // namespace

// Wipes the password before the string's memory is released.
CReporting::~CReporting() { platform::SecureClear(m_strPassword); }

void CReporting::Init(int databaseType, int windowsAuth, int enabled, std::string accessDatabase, std::string user,
                      std::string password, std::string server, std::string database)
{
    // The enabled switch is not compared, so switching the database on or off alone keeps the
    // session and the schema check.
    const bool changed = databaseType != m_nDatabaseType || windowsAuth != m_bWindowsAuth ||
                         accessDatabase != m_strAccessDatabase || user != m_strUser || password != m_strPassword ||
                         server != m_strServer || database != m_strDatabase;
    if (changed) {
        // A session to the old database must not serve the new settings.
        CloseDBConnection();
        // Resetting these makes the next opening check the new database's schema and lets its
        // failures be reported anew.
        m_bSchemaChecked = 0;
        m_bReportedUnusable = false;
    }
    m_nDatabaseType = databaseType;
    m_bWindowsAuth = windowsAuth;
    m_bEnabled = enabled;
    // m_bSwitchedOn keeps the switch so that BeginRun can restore m_bEnabled after a lock;
    // together with clearing m_bLocked, this ends any switch-off.
    m_bSwitchedOn = enabled;
    m_bLocked = false;
    m_strAccessDatabase = std::move(accessDatabase);
    m_strUser = std::move(user);
    // The old password is wiped before the new one replaces its buffer.
    platform::SecureClear(m_strPassword);
    m_strPassword = std::move(password);
    m_strServer = std::move(server);
    m_strDatabase = std::move(database);
    m_bInitialized = 1;
}

// The index in kNames is the type number, matching DatabaseTypeOracle = 3; for example, "mysql"
// gives 2 and "Postgres" gives -1.
int CReporting::DatabaseTypeFromName(std::string_view name)
{
    static constexpr const char* kNames[] = {"Access", "SQL", "MySQL", "Oracle"};
    for (int type = 0; type < 4; ++type)
        if (util::EqualsNoCase(name, kNames[type]))
            return type;
    return -1;
}

// The data folder ends with '/'. With a data folder of "/data/", an empty setting gives
// "/data/sorvane.db", "s.db" gives "/data/s.db", and "/srv/s.db" is kept as it is.
std::string CReporting::AccessDatabaseFile() const
{
    if (m_strAccessDatabase.empty())
        return m_env.dataFolder + kDefaultDatabaseFile;
    if (m_strAccessDatabase.front() == '/')
        return m_strAccessDatabase;
    return m_env.dataFolder + m_strAccessDatabase;
}

std::string CReporting::BuildConnectionString() const
{
    // Without both a user and a password, SQL Server falls back to integrated login; for example,
    // a user with an empty password logs in integrated.
    const bool integrated = m_bWindowsAuth != 0 || m_strUser.empty() || m_strPassword.empty();
    switch (m_nDatabaseType) {
    case DatabaseAccess:
        // When SqliteConnection yields nothing, the empty text makes OpenSession throw with the
        // double-quote hint.
        return CReportingSql::SqliteConnection(AccessDatabaseFile()).value_or("");
    case DatabaseSqlServer:
        return CReportingSql::OdbcConnection(m_strServer, m_strDatabase, m_strUser, m_strPassword, integrated,
                                             CSQLInfoEnumerator::IsConfiguredServer(m_strServer));
    case DatabaseMySql:
        return CReportingSql::MySqlConnection(m_strServer, m_strDatabase, m_strUser, m_strPassword,
                                              m_bWindowsAuth != 0, SystemUserName());
    // Oracle and unknown types give an empty text, so OpenSession throws for them.
    default:
        return {};
    }
}

DbConnection CReporting::OpenSession() const
{
    const std::string text = BuildConnectionString();
    // The message names only the type number and never the connection text, which holds the
    // password.
    if (text.empty())
        throw std::runtime_error("no connection for database type " + std::to_string(m_nDatabaseType) +
                                 (m_nDatabaseType == DatabaseAccess ? " (file name with a double quote)" : ""));
    switch (m_nDatabaseType) {
    case DatabaseAccess: {
        // The SOCI SQLite back end reads "timeout" as its busy time-out in seconds; a lock held
        // longer than that ends in EndRunIfLocked.
        auto session = std::make_shared<soci::session>(*factory_sqlite3(), text + " timeout=5");
        // SQLite opens any file lazily; reading its catalogue refuses one that is no database.
        int tables = 0;
        *session << "SELECT COUNT(*) FROM sqlite_master", soci::into(tables);
        return session;
    }
    case DatabaseSqlServer:
        return std::make_shared<soci::session>(*factory_odbc(), text);
    // Only MySQL reaches this point, since types without a connection text have already thrown.
    default:
        return std::make_shared<soci::session>(*factory_mysql(), text);
    }
}

platform::Result<void> CReporting::TestConnection() const
{
    try {
        // The session is closed at once and the failure is returned without logging or disabling
        // anything, unlike OpenDBConnection.
        OpenSession()->close();
    } catch (const std::exception& error) {
        return platform::TemporaryFailure(ErrorText("db exception Error: ", error, nullptr));
    }
    return {};
}

DbConnection CReporting::OpenDBConnection()
{
    // Taken before the checks, so the elapsed-time line includes the refused cases too.
    const auto started = std::chrono::steady_clock::now();
    if (m_bEnabled == 0) {
        Log(LogKindReporting, "trying to OpenDBConnection, but database is not enabled");
        return {};
    }
    if (m_bInitialized == 0) {
        Log(LogKindReporting, "reporting was not initialized");
        return {};
    }
    // Closing first guarantees that a failed opening leaves no stale shared session behind.
    CloseDBConnection();
    // Checked before opening because SQLite would create an empty file in place of a missing one.
    if (std::optional<std::string> lost = LostDatabase()) {
        m_strLastFailure = std::move(*lost);
        Log(LogKindReporting, m_strLastFailure);
        ReportUnusable(m_strLastFailure);
        return OpeningFailed(started);
    }
    try {
        m_pConnection = OpenSession();
    } catch (const std::exception& error) {
        m_strLastFailure = ErrorText("db exception Error: ", error, nullptr);
        Log(LogKindReporting, m_strLastFailure);
        // A lock found while opening also sets m_bLocked, so BeginRun can turn the database on
        // again even though OpeningFailed disabled it.
        if (!EndRunIfLocked(error))
            ReportUnusable(m_strLastFailure);
        return OpeningFailed(started);
    }
    Log(LogKindReporting, Seconds(started));
    // The session that checked the schema serves the caller as well, so the first operation
    // of a process does not fail for want of a connection.
    if (m_bSchemaChecked == 0 && UpdateDB() != 0) {
        // The database stays enabled here, so the next Acquire opens the database again and
        // repeats the schema check.
        CloseDBConnection();
        m_strLastFailure = "its tables cannot be used (the reporting log says why)";
        ReportUnusable(m_strLastFailure);
        return {};
    }
    m_strLastFailure.clear();
    // Passing false makes MarkHeldRows ask the fresh session whether the SQLite file already holds
    // a mail row.
    MarkHeldRows(false);
    return m_pConnection;
}

DbConnection CReporting::OpeningFailed(std::chrono::steady_clock::time_point started)
{
    // m_bSwitchedOn is kept, so only Init turns the database on again; BeginRun does so only when
    // m_bLocked was also set.
    m_bEnabled = 0;
    Log(LogKindReporting, "disabled database temporarily for this session");
    Log(LogKindReporting, Seconds(started));
    m_pConnection.reset();
    return {};
}

bool CReporting::BeginRun()
{
    // Returns false when the database was not off for a lock, even if it is enabled.
    if (!m_bLocked)
        return false;
    m_bLocked = false;
    m_bEnabled = m_bSwitchedOn;
    return m_bEnabled != 0;
}

bool CReporting::EndRunIfLocked(const std::exception& error)
{
    if (!IsDatabaseLocked(error))
        return false;
    // Each statement would wait its time-out again: a run of a few hundred mails would hold
    // the single-instance lock for an hour while every scheduled run meanwhile gives up.
    m_bEnabled = 0;
    // m_bLocked records why the database is off; ReportUnusable's once-only flag means the lock is
    // named only if nothing was reported before.
    m_bLocked = true;
    CloseDBConnection();
    Log(LogKindReporting, "the database is locked by another process: it is not used for the rest of this run");
    ReportUnusable("database is locked");
    return true;
}

// Returns an empty connection, the same value that failing operations give back.
DbConnection CReporting::CloseDBConnection()
{
    if (m_pConnection)
        m_pConnection->close();
    m_pConnection.reset();
    return {};
}

// A disabled database gives nothing even for a passed session. Without a shared session, a new one
// is opened and returned and `given` is ignored; otherwise `given` takes precedence.
DbConnection CReporting::Acquire(DbConnection given)
{
    if (m_bEnabled == 0)
        return {};
    if (!m_pConnection)
        return OpenDBConnection();
    return given ? given : m_pConnection;
}

bool CReporting::Run(const FailureLog& how, DbConnection given, ReportingStatement statement, const Body& body)
{
    // A connection exists only for the three dialects, so the statement text is taken after it.
    const DbConnection connection = Acquire(std::move(given));
    if (!connection) {
        // A database switched off in the configuration is not a failure; one that was disabled
        // after a failed opening still keeps m_bSwitchedOn set.
        if (m_bSwitchedOn != 0)
            ReportUnusable(m_strLastFailure.empty() ? "no connection" : m_strLastFailure);
        return false;
    }
    const std::string text = Statement(statement);
    try {
        body(*connection, text);
        return true;
    } catch (const std::exception& error) {
        // The writers' prefix starts with blanks, which ReportUnusable strips.
        m_strLastFailure = ErrorText(how.writer != nullptr ? "  Error: " : "db exception Error: ", error, connection.get());
        if (how.writer != nullptr) {
            Log(how.kind, std::string(how.writer) + " Exception, error: " + m_strLastFailure);
        } else {
            Log(how.kind, m_strLastFailure);
            // Reading failures also log the statement text, which holds no values because they are
            // bound.
            Log(how.kind, text);
        }
        if (!EndRunIfLocked(error))
            ReportUnusable(m_strLastFailure);
        return false;
    }
}

std::string CReporting::DatabaseName() const
{
    if (m_nDatabaseType == DatabaseAccess)
        return AccessDatabaseFile();
    // For example, database "stats" with an empty server reads "'stats' on localhost".
    return "'" + m_strDatabase + "' on " + (m_strServer.empty() ? std::string("localhost") : m_strServer);
}

void CReporting::ReportUnusable(std::string reason)
{
    // Without a log nothing is marked, so the first failure after a log is set is still reported.
    if (m_bReportedUnusable || m_env.log == nullptr)
        return;
    m_bReportedUnusable = true;
    // A reason that begins with blanks (the writers' error prefix) reads better without them.
    reason.erase(0, reason.find_first_not_of(' '));
    m_env.log->ReportFailure("statistics database " + DatabaseName() + " cannot be used: " + reason);
}

std::optional<int> CReporting::QueryCount(const FailureLog& how, DbConnection given, ReportingStatement statement,
                                          const std::function<void(soci::session&, const std::string&, int&)>& body)
{
    int count = 0;
    // A failure gives nullopt, so callers can tell a count of 0 from a database that did not
    // answer.
    if (!Run(how, std::move(given), statement,
             [&](soci::session& session, const std::string& text) { body(session, text, count); }))
        return std::nullopt;
    return count;
}

std::string CReporting::Statement(ReportingStatement statement) const
{
    std::optional<std::string> text = CReportingSql::Text(m_nDatabaseType, statement);
    // Every statement must have text for each type that can open; Run asks for the text only once
    // a connection exists.
    INVARIANT(text.has_value());
    return *text;
}

std::string CReporting::ErrorText(std::string_view prefix, const std::exception& error, soci::session* session) const
{
    // Back ends may echo the connection text they were given; its password field is masked.
    return util::MaskPasswordValues(FormatDatabaseError(prefix, DescribeDatabaseError(error, session)));
}

std::string CReporting::ProgramVersion() const
{
    // An empty environment version falls back to the compiled-in one.
    return m_env.version.empty() ? std::string(platform::kProgramVersion) : m_env.version;
}

const platform::IClock& CReporting::Clock() const
{
    // Without an injected clock, the default clock is used.
    return m_env.clock != nullptr ? *m_env.clock : platform::DefaultClock();
}

void CReporting::Log(int kind, std::string_view text) const
{
    // Entries are dropped when no log is set.
    if (m_env.log != nullptr)
        m_env.log->WriteOldLogEntry(LogLevelNormal, kind, text);
}
