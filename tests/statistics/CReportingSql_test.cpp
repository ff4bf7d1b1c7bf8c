// Statement and connection texts of the three dialects. SQL Server cannot run on this machine,
// so its dialect is checked here as text: same parameters as the others, no value inside.
#include "statistics/CReportingSql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "util/PasswordValues.h"

namespace {

// Dialect numbers as CReportingSql::Text and AddColumn take them; a number outside these three
// yields no text at all.
constexpr int kSqlite = 0, kSqlServer = 1, kMySql = 2;

// Every loop below walks this list, so a statement left out of it is never checked for parameter
// order, for SQL Server syntax or for its account condition.
const ReportingStatement kAllStatements[] = {
    ReportingStatement::TableExists,        ReportingStatement::ColumnExists,
    ReportingStatement::CreatePulledEmails, ReportingStatement::CreateDBVersion,
    ReportingStatement::SelectCurrentVersion, ReportingStatement::CountVersion,
    ReportingStatement::InsertVersion,      ReportingStatement::InsertMail,
    ReportingStatement::DeleteMail,         ReportingStatement::SetMailStatus,
    ReportingStatement::CountMailRows,      ReportingStatement::SelectPullDate,
    ReportingStatement::SelectRetries,      ReportingStatement::SetRetries,
    ReportingStatement::SelectMailStatus,   ReportingStatement::CountToday,
    ReportingStatement::CountTodayByStatus, ReportingStatement::SelectAccountMails,
    ReportingStatement::SearchAccountMails, ReportingStatement::CountMailRowsSince,
    ReportingStatement::SelectPullDateSince, ReportingStatement::HasMailRows,
};

// Collects each ":name" in the order it occurs, repeats included, so two texts compare equal only
// if they bind the same names the same number of times in the same order. For "WHERE [File] =
// :file AND [Account] = :account" it returns {":file", ":account"}; a colon followed by no letter
// gives ":" alone.
std::vector<std::string> Placeholders(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
        size_t end = at + 1;
        // The cast keeps bytes above 127 from reaching isalpha as negative values, which the C
        // library leaves undefined.
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        names.push_back(text.substr(at, end - at));
    }
    return names;
}

// SQLite's text is the reference; value() throws when a dialect has no text for a statement, so a
// missing text fails the test as well.
TEST(CReportingSql, EveryDialectBindsTheSameParametersInTheSameOrder)
{
    for (const ReportingStatement statement : kAllStatements) {
        const std::string sqlite = CReportingSql::Text(kSqlite, statement).value();
        for (const int dialect : {kSqlServer, kMySql}) {
            const std::string text = CReportingSql::Text(dialect, statement).value();
            EXPECT_EQ(Placeholders(text), Placeholders(sqlite)) << text;
        }
    }
}

// IMAP IDs of two accounts collide: no statement on the row of one mail may reach another
// account's row, in any dialect (SQL Server cannot run here, so its texts are read). The
// lookup of which rows know a mail names the account before the file.
TEST(CReportingSql, EveryStatementOnAMailsRowNamesItsAccount)
{
    // Placeholder runs that must appear without a gap: a statement on a single row names the file,
    // the account, then the file and account of the account's own row (see the SetRetries text
    // below).
    const std::vector<std::string> ownRow{":file", ":account", ":ownFile", ":ownAccount"};
    // For the row count the account comes first, then the pull-date, size and tolerance limits,
    // then the file, as in the CountMailRowsSince text below.
    const std::vector<std::string> rowsOfTheMail{":account", ":pulledFrom", ":size", ":tolerance", ":file"};
    const struct {
        ReportingStatement statement;
        const std::vector<std::string>& names;
    } cases[] = {
        {ReportingStatement::DeleteMail, ownRow},          {ReportingStatement::SetMailStatus, ownRow},
        {ReportingStatement::SelectPullDate, ownRow},      {ReportingStatement::SelectPullDateSince, ownRow},
        {ReportingStatement::SelectRetries, ownRow},       {ReportingStatement::SetRetries, ownRow},
        {ReportingStatement::SelectMailStatus, ownRow},    {ReportingStatement::CountMailRows, rowsOfTheMail},
        {ReportingStatement::CountMailRowsSince, rowsOfTheMail},
    };
    for (const auto& c : cases) {
        for (const int dialect : {kSqlite, kSqlServer, kMySql}) {
            const std::string text = CReportingSql::Text(dialect, c.statement).value();
            const std::vector<std::string> names = Placeholders(text);
            // Finds the first occurrence of the case's first name; the case's whole list must then
            // follow from there. For SetRetries on SQL Server the names are :retries, :file,
            // :account, :ownFile, :ownAccount, so the run starts at index 1 and four names remain.
            const auto first = std::find(names.begin(), names.end(), c.names.front());
            // Stops before std::equal can read past the end; when the first name is absent, first
            // is end(), zero names remain and this fails.
            ASSERT_LE(c.names.size(), static_cast<size_t>(names.end() - first)) << text;
            EXPECT_TRUE(std::equal(c.names.begin(), c.names.end(), first)) << text;
        }
    }
}

TEST(CReportingSql, SqlServerTextsUseItsOwnDialect)
{
    const struct {
        ReportingStatement statement;
        const char* expected;
    } cases[] = {
        {ReportingStatement::SelectCurrentVersion, "SELECT TOP 1 [VersionNr] FROM [DBVersion] ORDER BY [UpdateDate] DESC"},
        {ReportingStatement::ColumnExists,
         "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'PulledEmails' AND COLUMN_NAME = :column"},
        {ReportingStatement::CreateDBVersion,
         "CREATE TABLE [dbo].[DBVersion]([VersionNr] [nvarchar](20) NOT NULL,[UpdateDate] [datetime] NULL, CONSTRAINT "
         "[PK_DBVersion] PRIMARY KEY CLUSTERED ([VersionNr] ASC)WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, "
         "IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY]) ON [PRIMARY]"},
        {ReportingStatement::SetRetries,
         "UPDATE [PulledEmails] SET [NrOfRetries] = :retries WHERE [File] = :file AND ([Account] = :account OR "
         "(([Account] IS NULL OR [Account] = '') AND NOT EXISTS (SELECT 1 FROM [PulledEmails] AS o WHERE o.[File] = "
         ":ownFile AND o.[Account] = :ownAccount)))"},
        {ReportingStatement::CountMailRowsSince,
         "SELECT COUNT(CASE WHEN [Account] = :account THEN 1 END),COUNT(CASE WHEN ([Account] IS NULL OR [Account] = "
         "'') THEN 1 END),COUNT(CASE WHEN [PullDate] < :pulledFrom THEN NULL WHEN ([Account] IS NULL OR [Account] = "
         "'') AND ([Size] IS NULL OR ABS([Size] - :size) <= :tolerance) THEN 1 END) FROM [PulledEmails] WHERE [File] = "
         ":file AND [PullDate] >= :since"},
        {ReportingStatement::CountTodayByStatus,
         "SELECT COUNT(*) FROM [PulledEmails] WHERE [MailStatus] = :status AND [PullDate] >= :dayStart AND "
         "[PullDate] < :dayEnd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReportingSql::Text(kSqlServer, c.statement).value(), c.expected);
    // Backquotes and LIMIT belong to the other dialects' syntax, so no SQL Server text may hold
    // either.
    for (const ReportingStatement statement : kAllStatements) {
        const std::string text = CReportingSql::Text(kSqlServer, statement).value();
        EXPECT_EQ(text.find('`'), std::string::npos) << text;
        EXPECT_EQ(text.find("LIMIT"), std::string::npos) << text;
    }
}

// '!' is the escape character that ContainsPattern puts before wildcards, so every dialect must
// declare it for each LIKE or the escaped filters would match literally wrong.
TEST(CReportingSql, SearchesEscapeWithTheSameCharacterEverywhere)
{
    for (const int dialect : {kSqlite, kSqlServer, kMySql}) {
        const std::string text = CReportingSql::Text(dialect, ReportingStatement::SearchAccountMails).value();
        EXPECT_EQ(Placeholders(text), (std::vector<std::string>{":account", ":sender", ":receiver", ":subject"}));
        size_t escapes = 0;
        // Counts occurrences of the clause; the SQLite, SQL Server and MySQL texts must each hold
        // it exactly three times.
        for (size_t at = text.find("ESCAPE '!'"); at != std::string::npos; at = text.find("ESCAPE '!'", at + 1))
            ++escapes;
        EXPECT_EQ(escapes, 3u) << text;
    }
}

// Each dialect quotes the column in its own way: brackets, or backquotes for MySQL.
TEST(CReportingSql, AddedColumnsHaveTheirDialectTypes)
{
    EXPECT_EQ(CReportingSql::AddColumn(kSqlite, "Sender").value(), "ALTER TABLE [PulledEmails] ADD [Sender] Text(255) NULL");
    EXPECT_EQ(CReportingSql::AddColumn(kSqlServer, "Sender").value(),
              "ALTER TABLE [PulledEmails] ADD [Sender] [nvarchar](255) NULL");
    EXPECT_EQ(CReportingSql::AddColumn(kMySql, "Sender").value(), "ALTER TABLE `PulledEmails` ADD `Sender` varchar(255) NULL");
    for (const char* column : kAddedColumns)
        for (const int dialect : {kSqlite, kSqlServer, kMySql})
            EXPECT_TRUE(CReportingSql::AddColumn(dialect, column).has_value()) << column;
    // A column name that holds a closing bracket or a semicolon gets no statement at all rather
    // than an escaped one.
    EXPECT_FALSE(CReportingSql::AddColumn(kSqlServer, "Sender] NULL; DROP TABLE x; --").has_value());
    EXPECT_FALSE(CReportingSql::Text(3, ReportingStatement::InsertMail).has_value());  // Oracle
}

// Each value sits in braces and a closing brace inside it is doubled ("a;b}c=d" becomes
// "{a;b}}c=d}"), so a semicolon or equals sign in a value never starts another key.
TEST(CReportingSql, OdbcConnectionQuotesEveryValue)
{
    const struct {
        const char* server;
        const char* database;
        const char* user;
        const char* password;
        bool integrated;
        const char* expected;
    } cases[] = {
        {"db1", "stats", "sa", "secret", false, "DRIVER={FreeTDS};SERVER={db1};DATABASE={stats};ClientCharset=UTF-8;TDS_Version=7.4;Timeout=5;UID={sa};PWD={secret};"},
        {"db1", "stats", "sa", "a;b}c=d", false,
         "DRIVER={FreeTDS};SERVER={db1};DATABASE={stats};ClientCharset=UTF-8;TDS_Version=7.4;Timeout=5;UID={sa};PWD={a;b}}c=d};"},
        {"db1\\SQLEXPRESS", "x;Trusted_Connection=No", "sa", "pw", false,
         "DRIVER={FreeTDS};SERVER={db1\\SQLEXPRESS};DATABASE={x;Trusted_Connection=No};ClientCharset=UTF-8;TDS_Version=7.4;Timeout=5;UID={sa};PWD={pw};"},
        // Windows login: Kerberos through FreeTDS; the stored user and password are not sent.
        {"db1", "stats", "sa", "secret", true, "DRIVER={FreeTDS};SERVER={db1};DATABASE={stats};ClientCharset=UTF-8;TDS_Version=7.4;Timeout=5;Trusted_Connection=Yes;"},
        {"db1", "stats", "sa", "", false, "DRIVER={FreeTDS};SERVER={db1};DATABASE={stats};ClientCharset=UTF-8;TDS_Version=7.4;Timeout=5;Trusted_Connection=Yes;"},
    };
    // An integrated login or an empty password both produce Trusted_Connection=Yes and send
    // neither UID nor PWD.
    for (const auto& c : cases)
        EXPECT_EQ(CReportingSql::OdbcConnection(c.server, c.database, c.user, c.password, c.integrated), c.expected);
    // A name from the FreeTDS configuration is looked up there, not taken as a host name.
    EXPECT_EQ(CReportingSql::OdbcConnection("Main Office", "stats", "sa", "pw", false, true),
              "DRIVER={FreeTDS};SERVERNAME={Main Office};DATABASE={stats};ClientCharset=UTF-8;TDS_Version=7.4;"
              "Timeout=5;UID={sa};PWD={pw};");
}

TEST(CReportingSql, MySqlConnectionQuotesEveryValue)
{
    const std::string tail = " charset='utf8mb4' connect_timeout=5 read_timeout=30 write_timeout=30";
    EXPECT_EQ(CReportingSql::MySqlConnection("db.example:3307", "stats", "me", "p'w\\ x", false, "root"),
              "db='stats' host='db.example' port=3307 user='me' password='p\\'w\\\\ x'" + tail);
    // With the socket flag set, the first argument is the socket path, the last one is the user,
    // and no password is sent.
    EXPECT_EQ(CReportingSql::MySqlConnection("/run/my.sock", "stats", "me", "pw", true, "mail"),
              "db='stats' unix_socket='/run/my.sock' user='mail'" + tail);
    // An empty host becomes localhost, and a quote in the database name stays inside its value.
    EXPECT_EQ(CReportingSql::MySqlConnection("", "a' host='evil", "me", "", false, "root"),
              "db='a\\' host=\\'evil' host='localhost'" + tail);
}

// The path is put in double quotes; a path that holds a double quote, or an empty one, is refused
// instead of escaped.
TEST(CReportingSql, SqliteConnectionRefusesANameItCannotQuote)
{
    EXPECT_EQ(CReportingSql::SqliteConnection("/var/lib/Telmora Sorvane 10/sorvane.db").value(),
              "db=\"/var/lib/Telmora Sorvane 10/sorvane.db\"");
    EXPECT_FALSE(CReportingSql::SqliteConnection("/tmp/a\" timeout=0 x=\"").has_value());
    EXPECT_FALSE(CReportingSql::SqliteConnection("").has_value());
}

// The text is wrapped in '%' and '!' goes before '%', '_', '[' and '!' itself, so only the literal
// text matches; a single quote is left as it is.
TEST(CReportingSql, ContainsPatternMatchesOnlyTheText)
{
    EXPECT_EQ(CReportingSql::ContainsPattern("100%"), "%100!%%");
    EXPECT_EQ(CReportingSql::ContainsPattern("a_b"), "%a!_b%");
    // "[x]!" gives "%![x]!!%": the opening bracket is escaped, the closing one is not.
    EXPECT_EQ(CReportingSql::ContainsPattern("[x]!"), "%![x]!!%");
    EXPECT_EQ(CReportingSql::ContainsPattern("it's"), "%it's%");
}

// The default limit is 255, counted in UTF-16 units rather than bytes: 300 ASCII letters keep 255.
TEST(CReportingSql, CutTextStopsAtACharacterBoundary)
{
    const std::string ascii(300, 'a');
    EXPECT_EQ(CReportingSql::CutText(ascii), std::string(255, 'a'));
    std::string umlauts;
    for (int i = 0; i < 300; ++i)
        umlauts += "\xC3\xBC";  // ü
    // Each "ü" is two bytes but one unit, so 255 of them, 510 bytes, are kept whole.
    EXPECT_EQ(CReportingSql::CutText(umlauts).size(), 255u * 2);
    // A character outside the BMP takes two UTF-16 units and is never split.
    const std::string emoji = std::string(254, 'a') + "\xF0\x9F\x98\x80";
    // The emoji would need units 255 and 256, so it is dropped entirely rather than cut in half.
    EXPECT_EQ(CReportingSql::CutText(emoji), std::string(254, 'a'));
    // Bytes that form no UTF-8 character count one unit each here, so a limit of 3 keeps both and
    // the blank.
    EXPECT_EQ(CReportingSql::CutText("\xFF\xFE ok", 3), "\xFF\xFE ");
    EXPECT_EQ(CReportingSql::CutText("short"), "short");
}

}  // namespace

// A back end that echoes its connection text shows the password field masked and every other
// letter as it was, however short the password: one letter once garbled the whole message.
TEST(CReportingSql, AnEchoedConnectionTextShowsItsPasswordFieldMaskedAndTheRestReadable)
{
    // Passwords holding quotes, braces and backslashes, and single letters that also occur in
    // "packet error", "db.example" and "stats", so masking that replaced the letter everywhere
    // would be seen.
    for (const std::string secret : {"s3cr'et}\\x", "p", "a", "e", "}"}) {
        const std::string mySql = CReportingSql::MySqlConnection("db.example", "stats", "u", secret, false, "");
        // The masked text must equal the connection text built with "***" as password, so every
        // character outside the password field survives unchanged.
        EXPECT_EQ(util::MaskPasswordValues("packet error: " + mySql),
                  "packet error: " + CReportingSql::MySqlConnection("db.example", "stats", "u", "***", false, ""))
            << secret;
        const std::string odbc = CReportingSql::OdbcConnection("srv", "db", "u", secret, false);
        EXPECT_EQ(util::MaskPasswordValues("packet error: " + odbc),
                  "packet error: " + CReportingSql::OdbcConnection("srv", "db", "u", "***", false))
            << secret;
    }
}
