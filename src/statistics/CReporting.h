// CReporting: the statistics database. One instance in the application object, alive for the
// whole process. It owns the database settings, the one shared session (m_pConnection) and the
// list of the report page (m_mails). The embedded default is a SQLite file (type "Access"),
// MariaDB/MySQL is type "MySQL", SQL Server through ODBC/FreeTDS is type "SQL"; "Oracle" has a
// name only and never opens.
//
// Every operation runs on its caller's thread; the object has no lock (batch main thread or
// the console's UI thread). No operation throws: a database failure is logged to the log kind
// the operation names and the operation returns its failure value. A failed opening disables
// the database until the next Init. A statement that finds the database locked by another
// process past its busy time-out switches it off for the rest of the run (BeginRun starts the
// next). A SQLite file that held mail rows (HeldRowsMarker) is never created anew when it is
// missing or empty: its opening fails. Every value reaches SQL as a bound parameter; passwords
// and connection texts never reach a log.
//
// Durability: each statement is its own transaction (auto-commit); a returned true means the
// database accepted the statement.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statistics/CReportingSql.h"
#include "statistics/_ReportMail.h"
#include "platform/Clock.h"
#include "platform/Result.h"

namespace soci {
class session;
}
class CLogging;

// Which row of a mail's file ID counts for an account: its own, only one without account
// name (written before rows carried one), or none.
enum class MailRow { None, WithoutAccount, Own };

// A shared database session; empty means "none". Operations that take one use it as given
// and fall back to the shared one.
using DbConnection = std::shared_ptr<soci::session>;

// What the object needs from the application besides the database settings.
struct ReportingEnvironment {
    const CLogging* log = nullptr;             // null: entries are dropped
    const platform::IClock* clock = nullptr;   // null: the system clock
    std::string version;                       // written to DBVersion; empty: the compiled-in one
    std::string dataFolder;                    // ends with '/'; relative database files
    int maxDeliveryRetries = 1;                // CMasterConfig::m_nMaxDeliveryRetries
};

class CReporting {
public:
    // The configuration's database types stop at MySQL; Oracle exists as a name only.
    static constexpr int DatabaseTypeOracle = 3;
    // The database file of the type "Access" when the setting names none.
    static constexpr const char* kDefaultDatabaseFile = "sorvane.db";

    CReporting() = default;
    explicit CReporting(ReportingEnvironment environment) : m_env(std::move(environment)) {}
    CReporting(const CReporting&) = delete;
    CReporting& operator=(const CReporting&) = delete;
    virtual ~CReporting();

    void SetEnvironment(ReportingEnvironment environment) { m_env = std::move(environment); }

    // Takes the settings. When they differ from the last ones, the open session is closed and
    // the new database's schema is checked at the next opening. It ends the switch-off of a
    // failed opening or of a lock.
    void Init(int databaseType, int windowsAuth, int enabled, std::string accessDatabase, std::string user,
              std::string password, std::string server, std::string database);

    // Opens the shared session (closing the previous one) and, once per process and database,
    // brings the schema up to date. Empty when disabled, not initialised, or the schema cannot
    // be used; a failed opening disables the database.
    DbConnection OpenDBConnection();
    DbConnection CloseDBConnection();
    // The back end's connection text of the current settings ("" for Oracle). Holds the
    // password: never log it.
    std::string BuildConnectionString() const;
    // 0 when the schema is checked (tables and columns present), 1 otherwise.
    int UpdateDB();
    bool FieldExists(const std::string& column);
    std::string GetCurrentDBVersion(DbConnection connection);
    bool SetCurrentDBVersion(DbConnection connection);
    // "Access" 0, "SQL" 1, "MySQL" 2, "Oracle" 3, without regard to case; otherwise -1.
    static int DatabaseTypeFromName(std::string_view name);
    // Opens a session with the current settings and closes it again, touching no table (the
    // console's connection test). The failure's text is the back end's error with the password
    // masked; it is not logged here.
    [[nodiscard]] platform::Result<void> TestConnection() const;
    // The SQLite file of the type "Access": the setting, relative to the data folder, or the
    // default file when it names none.
    std::string AccessDatabaseFile() const;

    // --- mail rows ---
    // The operations on the row of one mail take its file ID and its account, since IDs of
    // different accounts may collide. A row without an account name, written before rows
    // carried one, stands for the account's row while the account has no row of that ID, so an
    // upgrade neither downloads those mails again nor loses their status; FindMailRow tells
    // such a row from the account's own, since it may be another account's mail of that ID.
    bool WriteMailIDToDB(DbConnection connection, _ReportMail mail);
    bool DeleteMailFromDB(std::string fileId, std::string account, DbConnection connection = {});
    bool SetMailStatus(std::string fileId, std::string account, int status, DbConnection connection = {});
    // Whether `account` has a row of this file ID (its own or one without account name).
    // Empty when the database could not answer (disabled, no connection, a failed query):
    // that is no "no".
    std::optional<bool> MailExistsInDB(std::string fileId, std::string account, DbConnection connection = {});
    // Which row of this file ID counts for `account`: its own, only one without account name
    // (which may stand for another account's mail of the same ID), or none. Given the size the
    // server lists for the mail, a row without account name whose size differs is another
    // mail's and does not count; given also when the mail reached the mailbox, so is one pulled
    // more than a day before that (PullDate is the local time of the machine that wrote it: the
    // day allows for its clock and zone). Empty when the database could not answer.
    std::optional<MailRow> FindMailRow(std::string fileId, std::string account,
                                       std::optional<std::uint64_t> listedBytes = std::nullopt,
                                       std::optional<platform::TimePoint> arrived = std::nullopt,
                                       DbConnection connection = {});
    // The same among the rows pulled at or after `since` (the rows of an IMAP mailbox before
    // it was rebuilt name other mails).
    std::optional<MailRow> FindMailRowSince(std::string fileId, std::string account, platform::TimePoint since,
                                            std::optional<std::uint64_t> listedBytes = std::nullopt,
                                            std::optional<platform::TimePoint> arrived = std::nullopt,
                                            DbConnection connection = {});
    // The pull date of the account's row with exactly this file ID; empty ("no date") when
    // there is no row or its date is NULL, never a zero date that would make it due. A failure
    // when the database could not answer.
    using PullDate = platform::Result<std::optional<platform::TimePoint>>;
    PullDate GetPullDate(std::string fileId, std::string account, DbConnection connection = {});
    // The same among the rows pulled at or after `since`.
    PullDate GetPullDateSince(std::string fileId, std::string account, platform::TimePoint since,
                              DbConnection connection = {});
    // Counts one failed delivery while the counter is below the maximum (true: keep queued).
    bool IncrementRetries(std::string fileId, std::string account, DbConnection connection = {});
    bool SetRetries(std::string fileId, std::string account, int count, DbConnection connection = {});
    int GetMailStatus(std::string fileId, std::string account, DbConnection connection = {});
    // Rows pulled today (local time, from midnight to the next midnight).
    int CountPulledMails(DbConnection connection = {});
    int CountDeliveredMails(DbConnection connection = {});
    int CountFailedMails(DbConnection connection = {});

    // --- runs ---
    // A statement that waited its busy time-out for another process's lock ends the database's
    // use for the rest of the run: every further statement would wait as long. The next run
    // uses it again: a batch process is one run; the console starts one for each page it fills
    // and each action. True when the database was off for a lock and is on again.
    bool BeginRun();
    bool IsOffForALock() const { return m_bLocked; }

    // --- a database that is on but cannot be used ---
    // The database the failure lines name: the SQLite file, or the database and its server.
    std::string DatabaseName() const;
    // Why the last opening or statement failed (its error line); empty when none did.
    const std::string& LastFailure() const { return m_strLastFailure; }

    // --- lists of the report page (fill m_mails) ---
    // The account's rows; a non-empty filter finds rows whose sender, recipient or subject
    // contains it literally.
    bool ReadAccountMails(std::string account, DbConnection connection, std::string filter);

    std::vector<_ReportMail> m_mails;
    int m_bEnabled = 0;

private:
    struct FailureLog {
        int kind;
        const char* writer;  // writing operation's name; null for a reading one
    };
    using Body = std::function<void(soci::session&, const std::string& statement)>;

    DbConnection Acquire(DbConnection given);
    // GetPullDate and GetPullDateSince: `since` is bound when given.
    PullDate SelectPullDate(ReportingStatement statement, const std::string& fileId, const std::string& account,
                            std::optional<std::tm> since, DbConnection connection);
    std::optional<MailRow> SelectMailRow(ReportingStatement statement, const std::string& fileId,
                                         const std::string& account, std::optional<std::uint64_t> listedBytes,
                                         std::optional<platform::TimePoint> arrived, std::optional<std::tm> since,
                                         DbConnection connection);
    // A database that is on could not do what was asked: the failure goes to the failure sink
    // once per process and database (a later opening that succeeds does not make it news), so
    // a batch run names it on standard error once and ends with the step failure.
    void ReportUnusable(std::string reason);
    // After a failed call: true when it found the database locked, which is then off for the
    // rest of the run (told once).
    bool EndRunIfLocked(const std::exception& error);
    // The end of a failed opening: logged, and the database off until the next Init.
    DbConnection OpeningFailed(std::chrono::steady_clock::time_point started);
    // Why the SQLite file must not be opened: the marker names it and it is missing or empty.
    std::optional<std::string> LostDatabase() const;
    // Makes the marker name the SQLite file once it holds a mail row: known to, or asked of the
    // open session unless `rowWritten`.
    void MarkHeldRows(bool rowWritten);
    DbConnection OpenSession() const;
    // Runs `body` with the statement's text on the connection the rule gives. False when there
    // is none or the body failed (logged as `how` says).
    bool Run(const FailureLog& how, DbConnection given, ReportingStatement statement, const Body& body);
    std::optional<int> QueryCount(const FailureLog& how, DbConnection given, ReportingStatement statement,
                                  const std::function<void(soci::session&, const std::string&, int&)>& body);
    int CountToday(std::optional<int> status, DbConnection connection);
    bool SchemaTableExists(soci::session& session, const char* table) const;
    bool CreateMissingSchema(soci::session& session);
    bool HasVersionRow(soci::session& session) const;
    std::string Statement(ReportingStatement statement) const;
    // The error line of a failed call: prefix, native code, " Msg: ", message, " Description: ",
    // description; the password masked. `session`: the one the call failed on, or null.
    std::string ErrorText(std::string_view prefix, const std::exception& error, soci::session* session) const;
    std::string ProgramVersion() const;
    const platform::IClock& Clock() const;
    void Log(int kind, std::string_view text) const;

    ReportingEnvironment m_env;
    int m_nDatabaseType = 0;
    int m_bWindowsAuth = 0;
    std::string m_strAccessDatabase;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strServer;
    std::string m_strDatabase;
    int m_bSchemaChecked = 0;
    int m_bSwitchedOn = 0;  // the last Init's switch; m_bEnabled drops after a failed opening
    std::string m_strLastFailure;
    bool m_bReportedUnusable = false;
    bool m_bLocked = false;       // off for the rest of the run: the database was locked
    std::string m_strMarkedFile;  // the SQLite file the marker is known to name
    int m_bInitialized = 0;
    DbConnection m_pConnection;
};
