// CReporting: the schema check of the statistics database (tables PulledEmails and DBVersion),
// and the marker of a SQLite file that held mail rows.
#include <soci/soci.h>

#include "config/CMasterConfig.h"
#include "statistics/CReporting.h"
#include "statistics/HeldRowsMarker.h"
#include "logging/CLogging.h"

namespace {

// The major number a stored DBVersion must have for UpdateDB to use the database.
constexpr int kSupportedMajorVersion = 10;

// Reads the digits before the first '.', stopping at the first other character: "10.2.3" gives 10,
// "7" gives 7, and "v10" gives 0.
int MajorNumber(std::string_view version)
{
    int value = 0;
    for (const char c : version.substr(0, version.find('.'))) {
        // The loop stops once the value passes 100000000, so value * 10 + 9 stays within int.
        if (c < '0' || c > '9' || value > 100000000)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Checks and completes the schema. It returns 0 and sets m_bSchemaChecked on success. It returns 1
// when reporting is disabled, no connection is available, the stored major version differs, or a
// statement throws.
int CReporting::UpdateDB()
{
    if (m_bEnabled == 0)
        return 1;
    const DbConnection connection = Acquire({});
    if (!connection)
        return 1;
    soci::session& session = *connection;
    try {
        // Without a DBVersion table there is no stored version, and the database is treated like
        // an unstamped one.
        const std::string stored = SchemaTableExists(session, "DBVersion") ? GetCurrentDBVersion(connection) : "";
        // A schema stamped by another major version is not ours to change or to use.
        if (!stored.empty() && MajorNumber(stored) != kSupportedMajorVersion) {
            Log(LogKindReporting, "database version " + stored + " is not supported; the database is not used");
            return 1;
        }
        const bool changed = CreateMissingSchema(session);
        // VersionNr is the table's primary key, so the row for this program's version is inserted
        // only when none exists yet.
        if ((changed || stored.empty()) && !HasVersionRow(session))
            SetCurrentDBVersion(connection);
        if (changed)
            Log(LogKindReporting, "Database Update 2 complete.");
        m_bSchemaChecked = 1;
        return 0;
    } catch (const std::exception& error) {
        Log(LogKindReporting, "Update DB Exception error. " + ErrorText("  Error: ", error, &session));
        // Closes the connection after a failure, then passes the error to EndRunIfLocked.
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
    // Each missing table is created in the listed order; a table that is present is left as it is.
    for (const auto& [table, create] : tables) {
        if (!SchemaTableExists(session, table)) {
            session << Statement(create);
            changed = true;
        }
    }
    const std::string columnExists = Statement(ReportingStatement::ColumnExists);
    // Columns come from kAddedColumns. AddColumn's .value() throws std::bad_optional_access for a
    // name that kColumnTypes lacks, and UpdateDB catches it as a std::exception.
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

// Copies the name into a std::string, so soci::use binds a string rather than a pointer.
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

// Returns false when the column is absent, and also when the query fails.
bool CReporting::FieldExists(const std::string& column)
{
    const std::optional<int> count =
        QueryCount({LogKindReporting, nullptr}, {}, ReportingStatement::ColumnExists,
                   [&](soci::session& session, const std::string& text, int& result) {
                       session << text, soci::use(column), soci::into(result);
                   });
    return count.value_or(0) > 0;
}

// Returns the VersionNr with the latest UpdateDate. It returns an empty string when there is no
// row, the value is NULL, or the statement fails.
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

// Inserts ProgramVersion() stamped with the current local time; the primary key on VersionNr
// refuses a second row for the same version.
bool CReporting::SetCurrentDBVersion(DbConnection connection)
{
    const std::string version = ProgramVersion();
    const std::tm updated = platform::LocalTime(Clock().Now());
    return Run({LogKindReporting, "SetCurrentDBVersion"}, std::move(connection), ReportingStatement::InsertVersion,
               [&](soci::session& session, const std::string& text) {
                   session << text, soci::use(version), soci::use(updated);
               });
}

// Applies only to the DatabaseAccess type. It returns a message when the database file is missing
// or empty and the marker either names that file or cannot be read. It returns nothing when the
// file has content or the marker can be read and does not name it.
std::optional<std::string> CReporting::LostDatabase() const
{
    if (m_nDatabaseType != DatabaseAccess)
        return std::nullopt;
    const std::string file = AccessDatabaseFile();
    if (!IsMissingOrEmpty(file))
        return std::nullopt;
    const HeldRowsMarker marker(m_env.dataFolder);
    const platform::Result<bool> names = marker.Names(file);
    if (names && !names.Value())
        return std::nullopt;
    // A marker that cannot be read may name the file: taken for a new one, it would hold no row.
    const std::string held = names ? "but it held the mails' rows (" + marker.Path() + " names it)"
                                   : "and whether it held the mails' rows cannot be told (" + names.Error().text + ")";
    return "the file is missing or empty, " + held +
           "; it is not created anew, since accounts that leave their mails on the server would then receive every "
           "mail still there again. Put the file back, or remove " + marker.Path() +
           " to start a new database knowingly";
}

// Writes the marker naming the current database file once the file holds a row, and remembers that
// file in m_strMarkedFile so later calls return at once. With rowWritten true, the row count query
// is skipped.
void CReporting::MarkHeldRows(bool rowWritten)
{
    if (m_nDatabaseType != DatabaseAccess)
        return;
    const std::string file = AccessDatabaseFile();
    const HeldRowsMarker marker(m_env.dataFolder);
    // There is nothing to do when this file is already marked or the marker has no folder.
    if (m_strMarkedFile == file || !marker.HasFolder())
        return;
    // A marker that cannot be read (a FIFO in its place) is replaced by one that can.
    if (const platform::Result<bool> names = marker.Names(file); !names || !names.Value()) {
        if (!rowWritten) {
            const std::optional<int> rows =
                QueryCount({LogKindReporting, nullptr}, {}, ReportingStatement::HasMailRows,
                           [](soci::session& session, const std::string& text, int& result) {
                               session << text, soci::into(result);
                           });
            // A failed count is taken as no rows, so the marker is not written.
            if (rows.value_or(0) == 0)
                return;
        }
        // Without it a lost file would be created anew in silence; the database itself is fine.
        if (auto named = marker.Name(file); !named) {
            Log(LogKindReporting, "the marker of the database's rows cannot be written: " + named.Error().text);
            return;
        }
    }
    m_strMarkedFile = file;
}
