/*
 * Keeps the SQL text of each reporting statement for three dialects and builds the strings that
 * depend on the dialect around them: column additions, LIKE patterns, texts cut to a length, and
 * connection strings. Text and AddColumn index their tables by the database type number, which
 * must be 0, 1 or 2, in the order SQLite, SQL Server, MySQL; any other number yields no text. The
 * statement macros are expanded once for each quoting style, square brackets or backticks, so the
 * three texts of one entry differ only where the dialects need it. CReporting binds the named
 * placeholders by position, so the order of placeholders in each text is part of the contract with
 * its callers.
 */
#include "statistics/CReportingSql.h"

#include <array>

namespace {

// The database types the statements are written for, in the order of the text columns below.
enum class Dialect { Sqlite, SqlServer, MySql };
// The width of each text array. It must equal the number of Dialect values, and IsDialect accepts
// only 0 to kDialectCount - 1.
constexpr size_t kDialectCount = 3;

// One statement's texts, indexed by the database type number.
struct StatementTexts {
    ReportingStatement statement;
    std::array<const char*, kDialectCount> text;  // SQLite, SQL Server, MySQL
};

// The report columns in the order CReporting reads them; Attachment reads as -1 when set.
#define REPORT_COLUMNS(q0, q1) \
    "SELECT " q0 "File" q1 "," q0 "PullDate" q1 "," q0 "Sender" q1 "," q0 "Receiver" q1 "," q0 "Subject" q1 \
    "," q0 "Size" q1 "," q0 "Account" q1 "," q0 "MailStatus" q1 "," q0 "NrOfRetries" q1 "," q0 "ErrorDetails" q1 \
    ",CASE WHEN " q0 "Attachment" q1 " <> 0 THEN -1 ELSE 0 END FROM " q0 "PulledEmails" q1 " WHERE " q0 "Account" q1 \
    " = :account"
// Takes three pattern bindings, one per column. The ESCAPE '!' clause matches the escape that
// ContainsPattern puts before wildcards.
#define SEARCH_CONDITION(q0, q1)                                                                                \
    " AND (" q0 "Sender" q1 " LIKE :sender ESCAPE '!' OR " q0 "Receiver" q1 " LIKE :receiver ESCAPE '!' OR " q0 \
    "Subject" q1 " LIKE :subject ESCAPE '!')"

// The placeholder order must stay aligned with the bindings in WriteMailIDToDB.
#define INSERT_MAIL(q0, q1)                                                                                            \
    "INSERT INTO " q0 "PulledEmails" q1 " (" q0 "File" q1 "," q0 "PullDate" q1 "," q0 "NrOfRetries" q1 "," q0          \
    "MailStatus" q1 "," q0 "Sender" q1 "," q0 "Receiver" q1 "," q0 "Subject" q1 "," q0 "Size" q1 "," q0 "Account" q1 \
    "," q0 "ErrorDetails" q1 "," q0 "Attachment" q1                                                                    \
    ") VALUES(:file,:pulled,:retries,:status,:sender,:receiver,:subject,:size,:account,:details,:attachment)"

// A half-open range: rows at :dayStart count, rows at :dayEnd do not.
#define COUNT_TODAY(q0, q1) \
    "SELECT COUNT(*) FROM " q0 "PulledEmails" q1 " WHERE " q0 "PullDate" q1 " >= :dayStart AND " q0 "PullDate" q1 " < :dayEnd"
#define COUNT_TODAY_BY_STATUS(q0, q1)                                                                            \
    "SELECT COUNT(*) FROM " q0 "PulledEmails" q1 " WHERE " q0 "MailStatus" q1 " = :status AND " q0 "PullDate" q1 \
    " >= :dayStart AND " q0 "PullDate" q1 " < :dayEnd"

// The rows of one mail of one account. A row without an account name was written before rows
// carried one (an upgraded database); it stands for the account's row only while the account
// has no row of that mail. MySQL refuses a statement that changes a table and reads it in a
// subquery, unless the subquery reads a derived table.
#define OWN_ROW(q0, q1, rows)                                                                                        \
    " WHERE " q0 "File" q1 " = :file AND (" q0 "Account" q1 " = :account OR ((" q0 "Account" q1 " IS NULL OR " q0 \
    "Account" q1 " = '') AND NOT EXISTS (SELECT 1 FROM " rows " WHERE o." q0 "File" q1 " = :ownFile AND o." q0      \
    "Account" q1 " = :ownAccount)))"
// The rows of one mail's ID: the account's own, those without account name (which may stand
// for another account's mail of the same ID, so the caller tells them apart), and those among
// them that may be the mail: not pulled before :pulledFrom (a NULL date on either side sets no
// bound) and of its size (within :tolerance of :size, or none).
#define WITHOUT_ACCOUNT(q0, q1) "(" q0 "Account" q1 " IS NULL OR " q0 "Account" q1 " = '')"
// Each COUNT skips NULL, and a CASE without ELSE yields NULL when no branch fits, so each column
// counts only matching rows. A row without account name pulled before :pulledFrom counts in the
// second column but not the third. When :pulledFrom is NULL, the first WHEN is never true and the
// date sets no bound.
#define COUNT_MAIL_ROWS(q0, q1)                                                                                      \
    "SELECT COUNT(CASE WHEN " q0 "Account" q1 " = :account THEN 1 END),COUNT(CASE WHEN " WITHOUT_ACCOUNT(q0, q1)    \
    " THEN 1 END),COUNT(CASE WHEN " q0 "PullDate" q1 " < :pulledFrom THEN NULL WHEN " WITHOUT_ACCOUNT(q0, q1)        \
    " AND (" q0 "Size" q1 " IS NULL OR ABS(" q0 "Size" q1 " - :size) <= :tolerance) THEN 1 END) FROM " q0            \
    "PulledEmails" q1 " WHERE " q0 "File" q1 " = :file"
// SQLite and SQL Server read the table itself in the subquery, under the alias o.
#define OWN_ROW_BRACKETS OWN_ROW("[", "]", "[PulledEmails] AS o")
#define OWN_ROW_BACKTICKS OWN_ROW("`", "`", "(SELECT `File`,`Account` FROM `PulledEmails`) AS o")

// SQLite and SQL Server quote names with square brackets, MySQL with backticks.
#define BRACKETS(macro) macro("[", "]")
#define BACKTICKS(macro) macro("`", "`")

// Text searches this table in order and returns the first entry for the statement; a statement
// without an entry has no text. SQL Server writes TOP 1 where SQLite and MySQL write LIMIT 1.
// HasMailRows counts at most one row, so it answers 0 or 1.
constexpr StatementTexts kStatements[] = {
    {ReportingStatement::TableExists,
     {"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :table",
      "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = :table",
      "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = :table"}},
    {ReportingStatement::ColumnExists,
     {"SELECT COUNT(*) FROM pragma_table_info('PulledEmails') WHERE name = :column",
      "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'PulledEmails' AND COLUMN_NAME = :column",
      "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() AND table_name = "
      "'PulledEmails' AND column_name = :column"}},
    {ReportingStatement::CreatePulledEmails,
     {"CREATE TABLE [PulledEmails]([File] Text(255) NOT NULL,[PullDate] datetime NULL)",
      "CREATE TABLE [dbo].[PulledEmails]([File] [nvarchar](255) NOT NULL,[PullDate] [datetime] NULL)",
      "CREATE TABLE `PulledEmails` (`File` varchar(255) NOT NULL,`PullDate` DATETIME NULL) DEFAULT CHARSET=utf8mb4"}},
    {ReportingStatement::CreateDBVersion,
     {"CREATE TABLE [DBVersion]([VersionNr] Text(20) NOT NULL CONSTRAINT PK_DBVersion PRIMARY KEY,[UpdateDate] "
      "datetime NULL)",
      "CREATE TABLE [dbo].[DBVersion]([VersionNr] [nvarchar](20) NOT NULL,[UpdateDate] [datetime] NULL, CONSTRAINT "
      "[PK_DBVersion] PRIMARY KEY CLUSTERED ([VersionNr] ASC)WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, "
      "IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY]) ON [PRIMARY]",
      "CREATE TABLE DBVersion (`VersionNr` VARCHAR(20) NOT NULL,`UpdateDate` DATETIME NOT NULL,PRIMARY KEY "
      "(`VersionNr`))"}},
    {ReportingStatement::SelectCurrentVersion,
     {"SELECT [VersionNr] FROM [DBVersion] ORDER BY [UpdateDate] DESC LIMIT 1",
      "SELECT TOP 1 [VersionNr] FROM [DBVersion] ORDER BY [UpdateDate] DESC",
      "SELECT `VersionNr` FROM `DBVersion` ORDER BY `UpdateDate` DESC LIMIT 1"}},
    {ReportingStatement::CountVersion,
     {"SELECT COUNT(*) FROM [DBVersion] WHERE [VersionNr] = :version",
      "SELECT COUNT(*) FROM [DBVersion] WHERE [VersionNr] = :version",
      "SELECT COUNT(*) FROM `DBVersion` WHERE `VersionNr` = :version"}},
    {ReportingStatement::InsertVersion,
     {"INSERT INTO [DBVersion] ([VersionNr],[UpdateDate]) VALUES(:version,:updated)",
      "INSERT INTO [DBVersion] ([VersionNr],[UpdateDate]) VALUES(:version,:updated)",
      "INSERT INTO `DBVersion` (`VersionNr`,`UpdateDate`) VALUES(:version,:updated)"}},
    {ReportingStatement::InsertMail, {BRACKETS(INSERT_MAIL), BRACKETS(INSERT_MAIL), BACKTICKS(INSERT_MAIL)}},
    {ReportingStatement::DeleteMail,
     {"DELETE FROM [PulledEmails]" OWN_ROW_BRACKETS, "DELETE FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "DELETE FROM `PulledEmails`" OWN_ROW_BACKTICKS}},
    {ReportingStatement::SetMailStatus,
     {"UPDATE [PulledEmails] SET [MailStatus] = :status" OWN_ROW_BRACKETS,
      "UPDATE [PulledEmails] SET [MailStatus] = :status" OWN_ROW_BRACKETS,
      "UPDATE `PulledEmails` SET `MailStatus` = :status" OWN_ROW_BACKTICKS}},
    {ReportingStatement::CountMailRows,
     {BRACKETS(COUNT_MAIL_ROWS), BRACKETS(COUNT_MAIL_ROWS), BACKTICKS(COUNT_MAIL_ROWS)}},
    {ReportingStatement::CountMailRowsSince,
     {BRACKETS(COUNT_MAIL_ROWS) " AND [PullDate] >= :since", BRACKETS(COUNT_MAIL_ROWS) " AND [PullDate] >= :since",
      BACKTICKS(COUNT_MAIL_ROWS) " AND `PullDate` >= :since"}},
    {ReportingStatement::SelectPullDateSince,
     {"SELECT [PullDate] FROM [PulledEmails]" OWN_ROW_BRACKETS " AND [PullDate] >= :since",
      "SELECT TOP 1 [PullDate] FROM [PulledEmails]" OWN_ROW_BRACKETS " AND [PullDate] >= :since",
      "SELECT `PullDate` FROM `PulledEmails`" OWN_ROW_BACKTICKS " AND `PullDate` >= :since"}},
    {ReportingStatement::SelectPullDate,
     {"SELECT [PullDate] FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "SELECT TOP 1 [PullDate] FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "SELECT `PullDate` FROM `PulledEmails`" OWN_ROW_BACKTICKS}},
    {ReportingStatement::SelectRetries,
     {"SELECT [NrOfRetries] FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "SELECT TOP 1 [NrOfRetries] FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "SELECT `NrOfRetries` FROM `PulledEmails`" OWN_ROW_BACKTICKS}},
    {ReportingStatement::SetRetries,
     {"UPDATE [PulledEmails] SET [NrOfRetries] = :retries" OWN_ROW_BRACKETS,
      "UPDATE [PulledEmails] SET [NrOfRetries] = :retries" OWN_ROW_BRACKETS,
      "UPDATE `PulledEmails` SET `NrOfRetries` = :retries" OWN_ROW_BACKTICKS}},
    {ReportingStatement::SelectMailStatus,
     {"SELECT [MailStatus] FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "SELECT TOP 1 [MailStatus] FROM [PulledEmails]" OWN_ROW_BRACKETS,
      "SELECT `MailStatus` FROM `PulledEmails`" OWN_ROW_BACKTICKS}},
    {ReportingStatement::CountToday, {BRACKETS(COUNT_TODAY), BRACKETS(COUNT_TODAY), BACKTICKS(COUNT_TODAY)}},
    {ReportingStatement::CountTodayByStatus,
     {BRACKETS(COUNT_TODAY_BY_STATUS), BRACKETS(COUNT_TODAY_BY_STATUS), BACKTICKS(COUNT_TODAY_BY_STATUS)}},
    {ReportingStatement::SelectAccountMails,
     {BRACKETS(REPORT_COLUMNS), BRACKETS(REPORT_COLUMNS), BACKTICKS(REPORT_COLUMNS)}},
    {ReportingStatement::SearchAccountMails,
     {BRACKETS(REPORT_COLUMNS) BRACKETS(SEARCH_CONDITION), BRACKETS(REPORT_COLUMNS) BRACKETS(SEARCH_CONDITION),
      BACKTICKS(REPORT_COLUMNS) BACKTICKS(SEARCH_CONDITION)}},
    {ReportingStatement::HasMailRows,
     {"SELECT COUNT(*) FROM (SELECT 1 AS [Row] FROM [PulledEmails] LIMIT 1) AS r",
      "SELECT COUNT(*) FROM (SELECT TOP 1 1 AS [Row] FROM [PulledEmails]) AS r",
      "SELECT COUNT(*) FROM (SELECT 1 AS `Row` FROM `PulledEmails` LIMIT 1) AS r"}},
};

// A column that PulledEmails gains after it is created, with its type for each dialect.
struct ColumnType {
    const char* column;
    std::array<const char*, kDialectCount> type;  // SQLite, SQL Server, MySQL
};

// The create statements give PulledEmails only File and PullDate; AddColumn takes every other
// column from here and adds each one as NULL-able.
constexpr ColumnType kColumnTypes[] = {
    {"NrOfRetries", {"int", "[int]", "int"}},
    {"MailStatus", {"int", "[int]", "int"}},
    {"Sender", {"Text(255)", "[nvarchar](255)", "varchar(255)"}},
    {"Receiver", {"Text(255)", "[nvarchar](255)", "varchar(255)"}},
    {"Subject", {"Text(255)", "[nvarchar](255)", "varchar(255)"}},
    {"Size", {"float", "[float]", "float"}},
    {"Account", {"Text(255)", "[nvarchar](255)", "varchar(255)"}},
    {"ErrorDetails", {"Text(255)", "[nvarchar](255)", "varchar(255)"}},
    {"Attachment", {"bit", "[bit]", "bit"}},
};

// Database types outside 0 to 2 have no dialect, so Text and AddColumn return nothing for them.
bool IsDialect(int databaseType) { return databaseType >= 0 && databaseType < static_cast<int>(kDialectCount); }

// Bytes of the UTF-8 sequence led by `lead`, or 0 when `lead` cannot start one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only encode ASCII in overlong form, and lead bytes above 0xF4 would pass
    // U+10FFFF, so none of them starts a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Wraps a MariaDB connection value in single quotes; the back end reads "\x" as x.
std::string MySqlQuoted(std::string_view value)
{
    // Puts a backslash before each apostrophe or backslash: O'Brien becomes 'O\'Brien'.
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// ODBC connection values in braces, a '}' doubled, so ';' and '=' stay inside the value.
std::string OdbcQuoted(std::string_view value)
{
    // A value of a}b becomes {a}}b}, so the doubled brace does not close the value.
    std::string quoted = "{";
    for (const char c : value) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    return quoted + "}";
}

}  // namespace

// Returns the statement's text for the database type, or nothing for an unknown type or a
// statement without an entry.
std::optional<std::string> CReportingSql::Text(int databaseType, ReportingStatement statement)
{
    if (!IsDialect(databaseType))
        return std::nullopt;
    for (const StatementTexts& entry : kStatements)
        if (entry.statement == statement)
            return std::string(entry.text[databaseType]);
    return std::nullopt;
}

// Builds the ALTER TABLE for a listed column; for MySQL and Size it is ALTER TABLE `PulledEmails`
// ADD `Size` float NULL. Only names found in kColumnTypes reach the text, and other names or
// unknown types give nothing.
std::optional<std::string> CReportingSql::AddColumn(int databaseType, std::string_view column)
{
    if (!IsDialect(databaseType))
        return std::nullopt;
    for (const ColumnType& entry : kColumnTypes) {
        if (column != entry.column)
            continue;
        const std::string type = entry.type[databaseType];
        if (databaseType == static_cast<int>(Dialect::MySql))
            return "ALTER TABLE `PulledEmails` ADD `" + std::string(column) + "` " + type + " NULL";
        return "ALTER TABLE [PulledEmails] ADD [" + std::string(column) + "] " + type + " NULL";
    }
    return std::nullopt;
}

// Builds a LIKE pattern that matches any text containing `text`, with '!' put before each '!',
// '%', '_' and '[': "50%_off" becomes "%50!%!_off%".
std::string CReportingSql::ContainsPattern(std::string_view text)
{
    std::string pattern = "%";
    for (const char c : text) {
        // '[' opens a character class in SQL Server's LIKE.
        if (c == '!' || c == '%' || c == '_' || c == '[')
            pattern += '!';
        pattern += c;
    }
    return pattern + "%";
}

// Cuts text so it needs at most maxUnits UTF-16 code units, cutting only between whole sequences.
// A valid four-byte sequence counts as two units; every other sequence or stray byte counts as
// one. With maxUnits 3, "a", "é" and a four-byte character need 1, 1 and 2 units, so the result
// keeps "aé".
std::string CReportingSql::CutText(std::string_view text, size_t maxUnits)
{
    size_t units = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
        bool valid = length != 0 && pos + length <= text.size();
        for (size_t i = 1; valid && i < length; ++i)
            valid = IsContinuation(static_cast<unsigned char>(text[pos + i]));
        // A byte that starts no complete sequence is kept as a single unit rather than dropped.
        if (!valid)
            length = 1;
        const size_t needed = valid && length == 4 ? 2 : 1;  // outside the BMP: a surrogate pair
        // Stops before a sequence that would pass the limit, so a surrogate pair is never split.
        if (units + needed > maxUnits)
            break;
        units += needed;
        pos += length;
    }
    return std::string(text.substr(0, pos));
}

// Returns nothing for an empty name or one containing a double quote; "stats.db" gives
// db="stats.db".
std::optional<std::string> CReportingSql::SqliteConnection(std::string_view file)
{
    // The SQLite back end reads a double-quoted value up to the next double quote.
    if (file.empty() || file.find('"') != std::string_view::npos)
        return std::nullopt;
    return "db=\"" + std::string(file) + "\"";
}

// Builds a soci MySQL connection string. A server starting with '/' is a socket path. Otherwise,
// digits after the last colon become the port, so "db:3307" gives host='db' port=3307, while "db:"
// and "db:x" stay whole host names. An empty server means localhost.
std::string CReportingSql::MySqlConnection(std::string_view server, std::string_view database, std::string_view user,
                                           std::string_view password, bool integrated, std::string_view systemUser)
{
    std::string text = "db=" + MySqlQuoted(database);
    if (!server.empty() && server.front() == '/') {
        text += " unix_socket=" + MySqlQuoted(server);
    } else {
        std::string_view host = server.empty() ? std::string_view("localhost") : server;
        const size_t colon = host.rfind(':');
        std::string_view port;
        if (colon != std::string_view::npos && colon + 1 < host.size() &&
            host.substr(colon + 1).find_first_not_of("0123456789") == std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
        text += " host=" + MySqlQuoted(host);
        if (!port.empty())
            text += " port=" + std::string(port);
    }
    // An integrated login sends only the system user name. Otherwise both user and password must
    // be set, or no credentials are sent.
    if (integrated)
        text += " user=" + MySqlQuoted(systemUser);
    else if (!user.empty() && !password.empty())
        text += " user=" + MySqlQuoted(user) + " password=" + MySqlQuoted(password);
    return text + " charset='utf8mb4' connect_timeout=5 read_timeout=30 write_timeout=30";
}

// SERVERNAME names a server entry configured for FreeTDS, while SERVER names a host. With an
// integrated login, or a missing user or password, the string asks for Trusted_Connection instead
// of UID and PWD.
std::string CReportingSql::OdbcConnection(std::string_view server, std::string_view database, std::string_view user,
                                          std::string_view password, bool integrated, bool configuredName)
{
    // Our texts are UTF-8; FreeTDS would otherwise convert them from ISO-8859-1. A fixed TDS
    // version (the server answers with the one it speaks) keeps FreeTDS from trying version
    // after version against a silent server; Timeout bounds the login and each statement.
    std::string text = "DRIVER={FreeTDS};" + std::string(configuredName ? "SERVERNAME=" : "SERVER=") + OdbcQuoted(server) + ";DATABASE=" + OdbcQuoted(database) +
                       ";ClientCharset=UTF-8;TDS_Version=7.4;Timeout=5;";
    if (integrated || user.empty() || password.empty())
        return text + "Trusted_Connection=Yes;";
    return text + "UID=" + OdbcQuoted(user) + ";PWD=" + OdbcQuoted(password) + ";";
}
