// CReportingSql: the statement texts and connection texts of the statistics database in its
// three dialects: SQLite for the type "Access" (the embedded default), MariaDB/MySQL for
// "MySQL" and SQL Server over ODBC/FreeTDS for "SQL". Every value reaches a statement as a
// bound parameter (":name"); nothing here formats a value into SQL. Connection texts quote
// each value so that no value can add or change a key. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class ReportingStatement {
    TableExists,        // :table -> count
    ColumnExists,       // :column -> count (PulledEmails)
    CreatePulledEmails,
    CreateDBVersion,
    SelectCurrentVersion,
    CountVersion,       // :version -> count
    InsertVersion,      // :version, :updated
    InsertMail,         // :file ... :attachment (the column order of PulledEmails)
    // The row statements of one mail name its account: :file, :account, then :ownFile and
    // :ownAccount (the same two values again) for the test whether the account has a row.
    DeleteMail,         // :file, :account...
    SetMailStatus,      // :status, :file, :account...
    // Which rows of one mail count for its account: :account, :pulledFrom, :size, :tolerance,
    // :file -> the account's own rows, the rows without account name, those of them not pulled
    // before :pulledFrom (no bound when it or the PullDate is NULL) whose Size is within
    // :tolerance of :size or NULL. The Since form counts the rows pulled at or after :since.
    CountMailRows,
    CountMailRowsSince,
    SelectPullDate,     // :file, :account... -> PullDate
    SelectPullDateSince,     // :file, :account..., :since -> PullDate at or after :since
    SelectRetries,      // :file, :account... -> NrOfRetries
    SetRetries,         // :retries, :file, :account...
    SelectMailStatus,   // :file, :account... -> MailStatus
    CountToday,         // :dayStart, :dayEnd -> count
    CountTodayByStatus, // :status, :dayStart, :dayEnd -> count
    SelectAccountMails, // :account -> the report columns
    SearchAccountMails, // :account, :sender, :receiver, :subject (LIKE patterns, escape '!')
    HasMailRows,        // -> 1 when PulledEmails holds a row, else 0
};

// The columns the schema upgrade adds to PulledEmails, in the order it adds them.
inline constexpr const char* kAddedColumns[] = {"NrOfRetries", "MailStatus", "Sender",       "Receiver",  "Subject",
                                                "Size",        "Account",    "ErrorDetails", "Attachment"};

// The longest text a text column of PulledEmails holds, in UTF-16 units (nvarchar counts so).
inline constexpr size_t kTextColumnLength = 255;

class CReportingSql {
public:
    // `databaseType`: 0 Access (SQLite), 1 SQL Server, 2 MySQL. Another type has no statements.
    static std::optional<std::string> Text(int databaseType, ReportingStatement statement);
    // "ALTER TABLE ... ADD <column> <type> NULL" for one of kAddedColumns.
    static std::optional<std::string> AddColumn(int databaseType, std::string_view column);

    // A LIKE pattern that finds `text` anywhere, with '!' as the escape character, so that
    // %, _ and [ in the text match only themselves.
    static std::string ContainsPattern(std::string_view text);
    // `text` cut to at most `maxUnits` UTF-16 units at a character boundary. Bytes that are
    // not UTF-8 count one unit each and are kept.
    static std::string CutText(std::string_view text, size_t maxUnits = kTextColumnLength);

    // Connection texts. Each returns the text for the back end, never for a log; a back end's
    // error text that echoes one goes out through util::MaskPasswordValues, which hides the
    // password field of these texts.
    // SQLite: the file name in double quotes; a name with a double quote cannot be expressed
    // and gives no text.
    static std::optional<std::string> SqliteConnection(std::string_view file);
    // MariaDB/MySQL: `server` is "host", "host:port" or the path of a socket ("/...").
    // Integrated login uses the MariaDB unix-socket login as `systemUser` without password.
    static std::string MySqlConnection(std::string_view server, std::string_view database, std::string_view user,
                                       std::string_view password, bool integrated, std::string_view systemUser);
    // SQL Server through FreeTDS; integrated login asks for Kerberos (Trusted_Connection).
    // `configuredName`: `server` names a section of the FreeTDS configuration, not a host.
    static std::string OdbcConnection(std::string_view server, std::string_view database, std::string_view user,
                                      std::string_view password, bool integrated, bool configuredName = false);
};
