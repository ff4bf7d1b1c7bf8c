// CReporting: the schema check of the statistics database (tables PulledEmails and DBVersion).
#include <soci/soci.h>

#include "statistics/CReporting.h"
#include "logging/CLogging.h"

namespace {

constexpr int kSupportedMajorVersion = 10;

int MajorNumber(std::string_view version)
{
    int value = 0;
    for (const char c : version.substr(0, version.find('.'))) {
        if (c < '0' || c > '9' || value > 100000000)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int CReporting::UpdateDB()
{
    if (m_bEnabled == 0)
        return 1;
    const DbConnection connection = Acquire({});
    if (!connection)
        return 1;
    soci::session& session = *connection;
    try {
        const std::string stored = SchemaTableExists(session, "DBVersion") ? GetCurrentDBVersion(connection) : "";
        // A schema stamped by another major version is not ours to change or to use.
        if (!stored.empty() && MajorNumber(stored) != kSupportedMajorVersion) {
            Log(LogKindReporting, "database version " + stored + " is not supported; the database is not used");
            return 1;
        }
        const bool changed = CreateMissingSchema(session);
        if ((changed || stored.empty()) && !HasVersionRow(session))
            SetCurrentDBVersion(connection);
        if (changed)
            Log(LogKindReporting, "Database Update 2 complete.");
        m_bSchemaChecked = 1;
        return 0;
    } catch (const std::exception& error) {
        Log(LogKindReporting, "Update DB Exception error. " + ErrorText("  Error: ", error, &session));
        CloseDBConnection();
        EndRunIfLocked(error);
        return 1;
    }
}

// Creates the tables and adds the columns that are missing, whatever version the database
// claims. Throws: soci::soci_error when a statement fails.
bool CReporting::CreateMissingSchema(soci::session& session)
{
    bool changed = false;
    const std::pair<const char*, ReportingStatement> tables[] = {
        {"PulledEmails", ReportingStatement::CreatePulledEmails},
        {"DBVersion", ReportingStatement::CreateDBVersion},
    };
    for (const auto& [table, create] : tables) {
        if (!SchemaTableExists(session, table)) {
            session << Statement(create);
            changed = true;
        }
    }
    const std::string columnExists = Statement(ReportingStatement::ColumnExists);
    for (const char* column : kAddedColumns) {
        const std::string name = column;
        int count = 0;
        session << columnExists, soci::use(name), soci::into(count);
        if (count == 0) {
            session << CReportingSql::AddColumn(m_nDatabaseType, name).value();
            changed = true;
        }
    }
    return changed;
}

bool CReporting::SchemaTableExists(soci::session& session, const char* table) const
{
    const std::string name = table;
    int count = 0;
    session << Statement(ReportingStatement::TableExists), soci::use(name), soci::into(count);
    return count > 0;
}

bool CReporting::HasVersionRow(soci::session& session) const
{
    const std::string version = ProgramVersion();
    int count = 0;
    session << Statement(ReportingStatement::CountVersion), soci::use(version), soci::into(count);
    return count > 0;
}

bool CReporting::FieldExists(const std::string& column)
{
    const std::optional<int> count =
        QueryCount({LogKindReporting, nullptr}, {}, ReportingStatement::ColumnExists,
                   [&](soci::session& session, const std::string& text, int& result) {
                       session << text, soci::use(column), soci::into(result);
                   });
    return count.value_or(0) > 0;
}

std::string CReporting::GetCurrentDBVersion(DbConnection connection)
{
    std::string version;
    Run({LogKindReporting, nullptr}, std::move(connection), ReportingStatement::SelectCurrentVersion,
        [&](soci::session& session, const std::string& text) {
            soci::indicator indicator = soci::i_ok;
            session << text, soci::into(version, indicator);
            if (!session.got_data() || indicator != soci::i_ok)
                version.clear();
        });
    return version;
}

bool CReporting::SetCurrentDBVersion(DbConnection connection)
{
    const std::string version = ProgramVersion();
    const std::tm updated = platform::LocalTime(Clock().Now());
    return Run({LogKindReporting, "SetCurrentDBVersion"}, std::move(connection), ReportingStatement::InsertVersion,
               [&](soci::session& session, const std::string& text) {
                   session << text, soci::use(version), soci::use(updated);
               });
}
