// The statistics database against real peers: a SQLite file in a temporary folder and a
// MariaDB server started by this test binary. Every case runs on both.
#include "statistics/CReporting.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "config/CMasterConfig.h"
#include "statistics/HeldRowsMarker.h"
#include "statistics/SociBackends.h"
#include "logging/CLogging.h"
#include "peers/MariaDbServer.h"
#include "peers/PeerProcess.h"
#include "platform/Version.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"

namespace {

using platform::MakeLocalTime;
using testsupport::MariaDbServer;

constexpr const char* kVersion = "10.0.0.1100";

enum class Backend { Sqlite, MariaDb };

// The date of an answered pull-date lookup.
std::optional<platform::TimePoint> Date(const CReporting::PullDate& lookup)
{
    EXPECT_TRUE(lookup) << (lookup ? "" : lookup.Error().text);
    return lookup ? lookup.Value() : std::nullopt;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ReportingTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_log.Configure({m_temp.Folder(), 1, 4, kVersion, "test"});
        if (GetParam() == Backend::MariaDb)
            MariaDbServer::Shared().ResetDatabase();
        m_reporting = MakeReporting();
    }

    std::unique_ptr<CReporting> MakeReporting()
    {
        auto reporting = std::make_unique<CReporting>(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
        if (GetParam() == Backend::Sqlite) {
            reporting->Init(DatabaseAccess, 0, 1, "stats.db", "", "", "", "");
        } else {
            const MariaDbServer& server = MariaDbServer::Shared();
            reporting->Init(DatabaseMySql, 0, 1, "", server.User(), server.Password(),
                            "127.0.0.1:" + std::to_string(server.Port()), server.Database());
        }
        return reporting;
    }

    // Raw SQL beside the object under test, to set up old schemas and look at rows.
    void RawExecute(const std::string& sql)
    {
        if (GetParam() == Backend::MariaDb) {
            MariaDbServer::Shared().Execute("USE " + MariaDbServer::Shared().Database() + "; " + sql);
            return;
        }
        soci::session session(*factory_sqlite3(), "db=\"" + m_temp.Folder() + "stats.db\"");
        session << sql;
    }

    int RawCount(const std::string& sql)
    {
        DbConnection connection = m_reporting->OpenDBConnection();
        EXPECT_TRUE(connection);
        int count = -1;
        *connection << sql, soci::into(count);
        return count;
    }

    std::string ReportingLog() const
    {
        return testsupport::ReadFileText(m_temp.Path() / "Logs" / ("sorvanereporting_" + platform::FormatLocalTime(m_clock.Now(), "%Y-%m-%d") + ".log"));
    }

    _ReportMail Mail(std::string file, std::string account = "sales") const
    {
        _ReportMail mail;
        mail.File = std::move(file);
        mail.Account = std::move(account);
        mail.Sender = "Anna <anna@example.org>";
        mail.Receiver = "team@example.com";
        mail.Subject = "Offer";
        mail.Size = 1536 / 1024.0;
        return mail;
    }

    testsupport::TempDir m_temp;
    platform::FixedClock m_clock{MakeLocalTime(2024, 3, 15, 10, 30, 0)};
    CLogging m_log{m_clock};
    std::unique_ptr<CReporting> m_reporting;
};

TEST_P(ReportingTest, FirstOpeningCreatesTheSchemaAndStampsTheVersion)
{
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    EXPECT_TRUE(m_reporting->FieldExists("File"));
    for (const char* column : kAddedColumns)
        EXPECT_TRUE(m_reporting->FieldExists(column)) << column;
    EXPECT_FALSE(m_reporting->FieldExists("x' OR '1'='1"));
    EXPECT_EQ(m_reporting->GetCurrentDBVersion({}), kVersion);
    EXPECT_EQ(Occurrences(ReportingLog(), "Database Update 2 complete."), 1u);

    // The next process finds everything in place and writes nothing.
    m_reporting = MakeReporting();
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    EXPECT_EQ(RawCount("SELECT COUNT(*) FROM DBVersion"), 1);
    EXPECT_EQ(Occurrences(ReportingLog(), "Database Update 2 complete."), 1u);
}

TEST_P(ReportingTest, MissingColumnsAreAddedWhateverTheStoredVersionSays)
{
    for (const char* stored : {"10.0.0.1001", "10.0.0.1003", "10.0.0.1067", "10.0.0.1086", "10.0.0.1100"}) {
        SCOPED_TRACE(stored);
        RawExecute("DROP TABLE IF EXISTS PulledEmails");
        RawExecute("DROP TABLE IF EXISTS DBVersion");
        RawExecute("CREATE TABLE PulledEmails (File varchar(255) NOT NULL, PullDate datetime NULL, Sender varchar(255) NULL)");
        RawExecute("CREATE TABLE DBVersion (VersionNr varchar(20) NOT NULL PRIMARY KEY, UpdateDate datetime NULL)");
        RawExecute(std::string("INSERT INTO DBVersion VALUES('") + stored + "', '2020-01-01 00:00:00')");
        m_reporting = MakeReporting();
        ASSERT_TRUE(m_reporting->OpenDBConnection());
        for (const char* column : kAddedColumns)
            EXPECT_TRUE(m_reporting->FieldExists(column)) << column;
        EXPECT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("A1")));
        EXPECT_EQ(RawCount("SELECT COUNT(*) FROM DBVersion"), std::string(stored) == kVersion ? 1 : 2);
        EXPECT_EQ(m_reporting->GetCurrentDBVersion({}), kVersion);
    }
}

TEST_P(ReportingTest, ASchemaOfAnotherMajorVersionIsNeverUsed)
{
    RawExecute("CREATE TABLE DBVersion (VersionNr varchar(20) NOT NULL PRIMARY KEY, UpdateDate datetime NULL)");
    RawExecute("INSERT INTO DBVersion VALUES('11.0.0.1', '2020-01-01 00:00:00')");
    EXPECT_FALSE(m_reporting->OpenDBConnection());
    EXPECT_FALSE(m_reporting->WriteMailIDToDB({}, Mail("A1")));
    EXPECT_EQ(m_reporting->CountPulledMails(), 0);
    EXPECT_EQ(m_reporting->m_bEnabled, 1);
    EXPECT_NE(ReportingLog().find("database version 11.0.0.1 is not supported"), std::string::npos);
}

TEST_P(ReportingTest, HostileTextsArriveUnchangedInOneRow)
{
    std::string longSubject;
    for (int i = 0; i < 150; ++i)
        longSubject += "\xC3\xA4x";  // "äx", 300 characters
    const std::string hostile[] = {
        "it's \\' 100% _x_ '; DROP TABLE PulledEmails; --",
        "\\",
        "'",
        longSubject,
    };
    int n = 0;
    for (const std::string& text : hostile) {
        _ReportMail mail = Mail("ID" + std::to_string(n++), "o'brien%_\\");
        mail.Subject = text;
        mail.Sender = text;
        mail.ErrorDetails = text;
        mail.Attachment = 1;
        ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, mail)) << text;
    }
    ASSERT_TRUE(m_reporting->ReadAccountMails("o'brien%_\\", {}, ""));
    ASSERT_EQ(m_reporting->m_mails.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const _ReportMail& row = m_reporting->m_mails[i];
        const std::string expected = i == 3 ? longSubject.substr(0, 127 * 3 + 2) : hostile[i];
        EXPECT_EQ(row.Subject, expected);
        EXPECT_EQ(row.Sender, expected);
        EXPECT_EQ(row.ErrorDetails, expected);
        EXPECT_EQ(row.Account, "o'brien%_\\");
        EXPECT_EQ(row.Attachment, -1);
        EXPECT_DOUBLE_EQ(row.Size, 1.5);
        EXPECT_EQ(row.PullDate, "2024-03-15 10:30:00");  // the insert time, not the record's text
    }
    ASSERT_TRUE(m_reporting->ReadAccountMails("o'brien", {}, ""));
    EXPECT_TRUE(m_reporting->m_mails.empty());
    EXPECT_EQ(RawCount("SELECT COUNT(*) FROM PulledEmails"), 4);
}

TEST_P(ReportingTest, StatusRoundTripAndDelete)
{
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("AB12")));
    EXPECT_EQ(m_reporting->GetMailStatus("AB12", "sales"), MailStatusPulled);
    EXPECT_TRUE(m_reporting->SetMailStatus("AB12", "sales", MailStatusDelivered));
    EXPECT_EQ(m_reporting->GetMailStatus("AB12", "sales"), MailStatusDelivered);
    EXPECT_EQ(m_reporting->GetMailStatus("NOPE", "sales"), MailStatusOnServer);
    EXPECT_EQ(m_reporting->GetMailStatus("", "sales"), MailStatusOnServer);
    RawExecute("UPDATE PulledEmails SET MailStatus = NULL");
    EXPECT_EQ(m_reporting->GetMailStatus("AB12", "sales"), MailStatusOnServer);
    EXPECT_TRUE(m_reporting->DeleteMailFromDB("AB12", "sales"));
    EXPECT_EQ(m_reporting->MailExistsInDB("AB12", "sales"), false);
}

TEST_P(ReportingTest, IncrementRetriesCountsUpToTheMaximum)
{
    const struct {
        const char* stored;  // NrOfRetries before; null: NULL
        bool result;
        int after;
    } cases[] = {{"0", true, 1}, {"1", false, 1}, {nullptr, true, 1}, {"-3", true, 1}};
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "NULL");
        RawExecute("DELETE FROM PulledEmails");
        ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("R1")));
        RawExecute(std::string("UPDATE PulledEmails SET NrOfRetries = ") + (c.stored ? c.stored : "NULL"));
        EXPECT_EQ(m_reporting->IncrementRetries("R1", "sales"), c.result);
        EXPECT_EQ(RawCount("SELECT NrOfRetries FROM PulledEmails"), c.after);
    }
    EXPECT_FALSE(m_reporting->IncrementRetries("MISSING", "sales"));
    EXPECT_FALSE(m_reporting->IncrementRetries("", "sales"));
    EXPECT_TRUE(m_reporting->SetRetries("R1", "sales", 5));
    EXPECT_EQ(RawCount("SELECT NrOfRetries FROM PulledEmails"), 5);
}

TEST_P(ReportingTest, DuplicateCheckLooksWithinTheAccount)
{
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("0123ABCD", "sales")));
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("0123ABCD", "sales")));
    EXPECT_EQ(m_reporting->MailExistsInDB("0123ABCD", "sales"), true);
    EXPECT_EQ(m_reporting->MailExistsInDB("0123ABCD", "support"), false);
    EXPECT_EQ(m_reporting->MailExistsInDB("0123", "sales"), false);
    EXPECT_EQ(m_reporting->MailExistsInDB("x' OR '1'='1", "sales"), false);
}

// Rows written before the Account column existed have no account name: they count for every
// account, or an upgrade would download all those mails again; but the lookup tells them from
// the account's own row, since such a row may be another account's mail of the same ID.
TEST_P(ReportingTest, RowWithoutAccountNameCountsForEveryAccountAndIsToldFromItsOwn)
{
    const struct {
        const char* label;
        std::vector<const char*> accounts;  // SQL values stored in Account, one row each
        MailRow sales;
        MailRow marketing;
    } cases[] = {
        {"own", {"'sales'"}, MailRow::Own, MailRow::None},
        {"null", {"NULL"}, MailRow::WithoutAccount, MailRow::WithoutAccount},
        {"empty", {"''"}, MailRow::WithoutAccount, MailRow::WithoutAccount},
        {"other account", {"'support'"}, MailRow::None, MailRow::None},
        {"own beside one without account", {"''", "'sales'"}, MailRow::Own, MailRow::WithoutAccount},
    };
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RawExecute("DELETE FROM PulledEmails");
        for (const char* account : c.accounts)
            RawExecute(std::string("INSERT INTO PulledEmails (File, Account) VALUES ('OLD1', ") + account + ")");
        EXPECT_EQ(m_reporting->FindMailRow("OLD1", "sales"), c.sales);
        EXPECT_EQ(m_reporting->FindMailRow("OLD1", "marketing"), c.marketing);
        EXPECT_EQ(m_reporting->MailExistsInDB("OLD1", "marketing"), c.marketing != MailRow::None);
        EXPECT_EQ(m_reporting->FindMailRow("OLD2", "sales"), MailRow::None);
        EXPECT_EQ(m_reporting->FindMailRowSince("OLD1", "sales", m_clock.Now()), MailRow::None) << "no pull date";
    }
}

// Given the size the server lists for a mail, a row without account name of another size is
// another mail's. A row of the same size as stored (KB to two decimals; MariaDB keeps a float
// of single precision), or without size, may be the mail. Sizes never tell an own row apart.
// Given also when the mail reached the mailbox (IMAP), a row pulled more than a day before is
// another mail's; one pulled later, within the day before, or at no known time may be it.
TEST_P(ReportingTest, RowWithoutAccountNameOfAnotherSizeOrPulledBeforeTheMailArrivedIsAnotherMail)
{
    const platform::TimePoint arrived = MakeLocalTime(2024, 3, 15, 9, 0, 0);
    const struct {
        const char* label;
        const char* account;  // SQL value stored in Account
        const char* size;     // SQL value stored in Size
        std::optional<std::uint64_t> listed;
        MailRow found;
        const char* pulled = "NULL";  // SQL value stored in PullDate
        std::optional<platform::TimePoint> arrived = std::nullopt;
    } cases[] = {
        {"same size", "NULL", "1.5", 1536, MailRow::WithoutAccount},
        {"same size rounded", "''", "1.51", 1546, MailRow::WithoutAccount},
        {"large, same size", "NULL", "120563.27", 123456789, MailRow::WithoutAccount},
        {"no size", "NULL", "NULL", 1600, MailRow::WithoutAccount},
        {"no listed size", "NULL", "1.5", std::nullopt, MailRow::WithoutAccount},
        {"another size", "NULL", "1.5", 1600, MailRow::None},
        {"large, 2 KB more", "''", "120563.27", 123456789 + 2048, MailRow::None},
        {"own row of another size", "'sales'", "1.5", 1600, MailRow::Own},
        {"pulled years before", "NULL", "NULL", 1600, MailRow::None, "'2020-03-01 10:00:00'", arrived},
        {"pulled 25 hours before", "''", "1.5", 1536, MailRow::None, "'2024-03-14 08:00:00'", arrived},
        {"pulled 23 hours before", "NULL", "NULL", 1600, MailRow::WithoutAccount, "'2024-03-14 10:00:00'", arrived},
        {"pulled after", "NULL", "NULL", 1600, MailRow::WithoutAccount, "'2024-03-15 10:00:00'", arrived},
        {"pulled at no known time", "NULL", "NULL", 1600, MailRow::WithoutAccount, "NULL", arrived},
        {"pulled before, arrival unknown", "NULL", "NULL", 1600, MailRow::WithoutAccount, "'2020-03-01 10:00:00'"},
        {"own row pulled before", "'sales'", "NULL", 1600, MailRow::Own, "'2020-03-01 10:00:00'", arrived},
    };
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RawExecute("DELETE FROM PulledEmails");
        RawExecute(std::string("INSERT INTO PulledEmails (File, Account, Size, PullDate) VALUES ('OLD1', ") +
                   c.account + ", " + c.size + ", " + c.pulled + ")");
        EXPECT_EQ(m_reporting->FindMailRow("OLD1", "sales", c.listed, c.arrived), c.found);
    }
}

TEST_P(ReportingTest, PullDateNeedsTheExactIdAndAMissingRowIsNoDate)
{
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("FFFF0000")));
    EXPECT_EQ(Date(m_reporting->GetPullDate("FFFF0000", "sales")), m_clock.Now());
    EXPECT_FALSE(Date(m_reporting->GetPullDate("FFFF", "sales")).has_value());
    EXPECT_FALSE(Date(m_reporting->GetPullDate("%", "sales")).has_value());
    EXPECT_FALSE(Date(m_reporting->GetPullDate("MISSING", "sales")).has_value());
    RawExecute("UPDATE PulledEmails SET PullDate = NULL");
    EXPECT_FALSE(Date(m_reporting->GetPullDate("FFFF0000", "sales")).has_value());
}

// After an IMAP mailbox was rebuilt, only rows pulled from the moment of the rebuild on count:
// the older rows of the same ID name another mail.
TEST_P(ReportingTest, RowsBeforeTheGivenMomentAreNotCounted)
{
    const platform::TimePoint first = m_clock.Now();
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("AAAA1111", "sales")));
    m_clock.Set(first + std::chrono::hours(1));
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("BBBB2222", "sales")));
    const platform::TimePoint rebuilt = first + std::chrono::minutes(30);
    EXPECT_EQ(m_reporting->FindMailRowSince("AAAA1111", "sales", rebuilt), MailRow::None);
    EXPECT_EQ(m_reporting->FindMailRowSince("BBBB2222", "sales", rebuilt), MailRow::Own);
    EXPECT_EQ(m_reporting->FindMailRowSince("BBBB2222", "sales", m_clock.Now()), MailRow::Own);
    EXPECT_EQ(m_reporting->FindMailRowSince("BBBB2222", "support", rebuilt), MailRow::None);
    EXPECT_FALSE(Date(m_reporting->GetPullDateSince("AAAA1111", "sales", rebuilt)).has_value());
    EXPECT_EQ(Date(m_reporting->GetPullDateSince("BBBB2222", "sales", rebuilt)), m_clock.Now());
    // A newer row of the same ID is the one that counts.
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("AAAA1111", "sales")));
    EXPECT_EQ(m_reporting->FindMailRowSince("AAAA1111", "sales", rebuilt), MailRow::Own);
    EXPECT_EQ(Date(m_reporting->GetPullDateSince("AAAA1111", "sales", rebuilt)), m_clock.Now());
}

// IMAP IDs of two accounts collide: every operation on a mail's row reaches that account's
// row only, so one account's pull date, status, retries or delete never act on the other's.
TEST_P(ReportingTest, RowOperationsOfOneAccountNeverReachAnotherAccountsRowOfTheSameId)
{
    const platform::TimePoint salesPulled = m_clock.Now();
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("1D", "sales")));
    m_clock.Set(salesPulled + std::chrono::hours(50));
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("1D", "support")));
    EXPECT_EQ(Date(m_reporting->GetPullDate("1D", "sales")), salesPulled);
    EXPECT_EQ(Date(m_reporting->GetPullDate("1D", "support")), m_clock.Now());
    EXPECT_FALSE(Date(m_reporting->GetPullDate("1D", "marketing")).has_value());
    EXPECT_EQ(Date(m_reporting->GetPullDateSince("1D", "sales", salesPulled)), salesPulled);

    EXPECT_TRUE(m_reporting->SetMailStatus("1D", "sales", MailStatusDelivered));
    EXPECT_EQ(m_reporting->GetMailStatus("1D", "sales"), MailStatusDelivered);
    EXPECT_EQ(m_reporting->GetMailStatus("1D", "support"), MailStatusPulled);

    EXPECT_TRUE(m_reporting->SetRetries("1D", "support", 1));
    EXPECT_TRUE(m_reporting->IncrementRetries("1D", "sales"));
    EXPECT_FALSE(m_reporting->IncrementRetries("1D", "support"));
    EXPECT_EQ(RawCount("SELECT NrOfRetries FROM PulledEmails WHERE Account = 'sales'"), 1);
    EXPECT_EQ(RawCount("SELECT NrOfRetries FROM PulledEmails WHERE Account = 'support'"), 1);

    EXPECT_TRUE(m_reporting->DeleteMailFromDB("1D", "support"));
    EXPECT_EQ(m_reporting->MailExistsInDB("1D", "support"), false);
    EXPECT_EQ(m_reporting->MailExistsInDB("1D", "sales"), true);
}

// A row without an account name (an upgraded database) stands for the account's row only
// while the account has no row of that ID; once it has one, only that row is touched.
TEST_P(ReportingTest, ARowWithoutAccountStandsInOnlyUntilTheAccountHasItsOwn)
{
    const platform::TimePoint upgraded = m_clock.Now();
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("01D", "")));
    EXPECT_EQ(Date(m_reporting->GetPullDate("01D", "sales")), upgraded);
    EXPECT_TRUE(m_reporting->SetMailStatus("01D", "sales", MailStatusDelivered));
    EXPECT_EQ(m_reporting->GetMailStatus("01D", "sales"), MailStatusDelivered);

    m_clock.Set(upgraded + std::chrono::hours(1));
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("01D", "sales")));
    EXPECT_EQ(Date(m_reporting->GetPullDate("01D", "sales")), m_clock.Now());
    EXPECT_EQ(m_reporting->GetMailStatus("01D", "sales"), MailStatusPulled);
    EXPECT_TRUE(m_reporting->SetMailStatus("01D", "sales", MailStatusFailed));
    EXPECT_TRUE(m_reporting->DeleteMailFromDB("01D", "sales"));
    EXPECT_EQ(RawCount("SELECT COUNT(*) FROM PulledEmails"), 1);
    EXPECT_EQ(RawCount("SELECT MailStatus FROM PulledEmails"), MailStatusDelivered);
    // Deleted, the account's own row no longer hides the one without account.
    EXPECT_EQ(m_reporting->GetMailStatus("01D", "sales"), MailStatusDelivered);
}

// A query that fails is no "no row": the duplicate test and the pull date say they have no
// answer, and the failure reaches the failure sink once per process, naming the database: a
// database that opens but fails its statements (a locked file) is not news at every opening.
TEST_P(ReportingTest, AFailedQueryIsNoAnswerAndIsReportedOncePerProcess)
{
    std::vector<std::string> reported;
    m_log.SetFailureSink([&](std::string_view text) { reported.emplace_back(text); });
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("AB12")));
    RawExecute("DROP TABLE PulledEmails");
    EXPECT_EQ(m_reporting->MailExistsInDB("AB12", "sales"), std::nullopt);
    EXPECT_EQ(m_reporting->FindMailRow("AB12", "sales"), std::nullopt);
    EXPECT_EQ(m_reporting->FindMailRowSince("AB12", "sales", m_clock.Now()), std::nullopt);
    EXPECT_FALSE(m_reporting->GetPullDate("AB12", "sales"));
    EXPECT_FALSE(m_reporting->SetMailStatus("AB12", "sales", MailStatusDelivered));
    // The next account's run and the delivery open the database again, and it fails again.
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(m_reporting->OpenDBConnection());
        EXPECT_FALSE(m_reporting->WriteMailIDToDB({}, Mail("CD34")));
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("statistics database " + m_reporting->DatabaseName() + " cannot be used: ", 0), 0u)
        << reported[0];
    EXPECT_NE(reported[0].find("PulledEmails"), std::string::npos) << reported[0];
    m_log.SetFailureSink({});
}

TEST_P(ReportingTest, TodaysCountsStartExactlyAtMidnight)
{
    const struct {
        platform::TimePoint at;
        int status;
    } rows[] = {
        {MakeLocalTime(2024, 3, 14, 23, 59, 59), MailStatusDelivered},
        {MakeLocalTime(2024, 3, 15, 0, 0, 0), MailStatusDelivered},
        {MakeLocalTime(2024, 3, 15, 9, 0, 0), MailStatusFailed},
        {MakeLocalTime(2024, 3, 15, 10, 0, 0), MailStatusPulled},
        {MakeLocalTime(2024, 3, 16, 0, 0, 0), MailStatusDelivered},
    };
    int n = 0;
    for (const auto& row : rows) {
        m_clock.Set(row.at);
        _ReportMail mail = Mail("C" + std::to_string(n++));
        mail.MailStatus = row.status;
        ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, mail));
    }
    m_clock.Set(MakeLocalTime(2024, 3, 15, 18, 0, 0));
    EXPECT_EQ(m_reporting->CountPulledMails(), 3);
    EXPECT_EQ(m_reporting->CountDeliveredMails(), 1);
    EXPECT_EQ(m_reporting->CountFailedMails(), 1);
}

TEST_P(ReportingTest, SearchTextMatchesOnlyItself)
{
    const char* subjects[] = {"100% sure", "100 percent", "it's here", "a_b", "axb", "[x]"};
    int n = 0;
    for (const char* subject : subjects) {
        _ReportMail mail = Mail("S" + std::to_string(n++));
        mail.Subject = subject;
        ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, mail));
    }
    ASSERT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("OTHER", "support")));
    const struct {
        const char* filter;
        std::vector<std::string> files;
    } cases[] = {
        {"%", {"S0"}}, {"'", {"S2"}}, {"_", {"S3"}}, {"[x]", {"S5"}}, {"100", {"S0", "S1"}}, {"anna@", {"S0", "S1", "S2", "S3", "S4", "S5"}},
        {"x' OR '1'='1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ASSERT_TRUE(m_reporting->ReadAccountMails("sales", {}, c.filter));
        std::vector<std::string> files;
        for (const _ReportMail& mail : m_reporting->m_mails)
            files.push_back(mail.File);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
    }
}

TEST_P(ReportingTest, InitWithOtherSettingsChecksTheNewDatabase)
{
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    if (GetParam() == Backend::Sqlite) {
        m_reporting->Init(DatabaseAccess, 0, 1, m_temp.Folder() + "second.db", "", "", "", "");
    } else {
        const MariaDbServer& server = MariaDbServer::Shared();
        server.Execute("DROP DATABASE IF EXISTS second_db; CREATE DATABASE second_db; GRANT ALL ON second_db.* TO "
                       "'sorvane'@'%';");
        m_reporting->Init(DatabaseMySql, 0, 1, "", server.User(), server.Password(),
                          "127.0.0.1:" + std::to_string(server.Port()), "second_db");
    }
    EXPECT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("N1")));
    EXPECT_EQ(m_reporting->MailExistsInDB("N1", "sales"), true);
    EXPECT_EQ(m_reporting->GetCurrentDBVersion({}), kVersion);
}

TEST_P(ReportingTest, ASessionClosedByALaterOpeningFailsInsteadOfCrashing)
{
    const DbConnection earlier = m_reporting->OpenDBConnection();
    ASSERT_TRUE(earlier);
    ASSERT_TRUE(m_reporting->OpenDBConnection());  // closes the earlier session
    EXPECT_FALSE(m_reporting->WriteMailIDToDB(earlier, Mail("L1")));
    EXPECT_TRUE(m_reporting->WriteMailIDToDB({}, Mail("L2")));
    EXPECT_EQ(m_reporting->MailExistsInDB("L1", "sales"), false);
}

// Error lines: prefix, the back end's own code in decimal, " Msg: ", its general text,
// " Description: ", what the back end said.
TEST_P(ReportingTest, ErrorLinesCarryCodeMessageAndDescription)
{
    ASSERT_TRUE(m_reporting->OpenDBConnection());
    RawExecute("DROP TABLE PulledEmails");
    const bool sqlite = GetParam() == Backend::Sqlite;
    // SQLITE_ERROR and MariaDB's ER_NO_SUCH_TABLE.
    const std::string code = sqlite ? "1" : "1146";
    const std::string message = sqlite ? "SQL logic error" : "unknown error";
    const std::string description = sqlite ? "no such table: PulledEmails" : "PulledEmails' doesn't exist";
    const struct {
        const char* label;
        std::function<void()> call;
        std::string prefix;
    } cases[] = {
        {"writing", [&] { EXPECT_FALSE(m_reporting->WriteMailIDToDB({}, Mail("E1"))); },
         "WriteMailIDToDB Exception, error:   Error: "},
        {"reading", [&] { EXPECT_EQ(m_reporting->GetMailStatus("E1", "sales"), MailStatusOnServer); }, "db exception Error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.call();
        const std::string log = ReportingLog();
        const size_t line = log.find(c.prefix + code + " Msg: " + message + " Description: ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.substr(line, log.find('\n', line) - line).find(description), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, ReportingTest, ::testing::Values(Backend::Sqlite, Backend::MariaDb),
                         [](const auto& testCase) { return testCase.param == Backend::Sqlite ? "Sqlite" : "MariaDb"; });

// Failures: the opening fails once, disables the database and every operation reports failure.
class ReportingOpenTest : public ::testing::Test {
protected:
    void SetUp() override { m_log.Configure({m_temp.Folder(), 1, 4, kVersion, "test"}); }

    std::string ReportingLog() const
    {
        return testsupport::ReadFileText(m_temp.Path() / "Logs" / "sorvanereporting_2024-03-15.log");
    }

    void ExpectDisabledOnce(CReporting& reporting)
    {
        EXPECT_FALSE(reporting.OpenDBConnection());
        EXPECT_EQ(reporting.m_bEnabled, 0);
        EXPECT_FALSE(reporting.WriteMailIDToDB({}, _ReportMail{}));
        EXPECT_FALSE(reporting.SetMailStatus("A", "sales", 200));
        EXPECT_FALSE(reporting.IncrementRetries("A", "sales"));
        EXPECT_EQ(reporting.GetMailStatus("A", "sales"), MailStatusOnServer);
        EXPECT_EQ(reporting.CountPulledMails(), 0);
        EXPECT_FALSE(reporting.ReadAccountMails("sales", {}, ""));
        const std::string log = ReportingLog();
        EXPECT_EQ(Occurrences(log, "db exception Error: "), 1u) << log;
        EXPECT_EQ(Occurrences(log, "disabled database temporarily for this session"), 1u) << log;
        EXPECT_EQ(Occurrences(log, "OpenDBConnection 0."), 1u) << log;
    }

    testsupport::TempDir m_temp;
    platform::FixedClock m_clock{MakeLocalTime(2024, 3, 15, 10, 30, 0)};
    CLogging m_log{m_clock};
};

TEST_F(ReportingOpenTest, MissingFolderDisablesTheDatabase)
{
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseAccess, 0, 1, m_temp.Folder() + "missing/stats.db", "", "", "", "");
    ExpectDisabledOnce(reporting);
}

TEST_F(ReportingOpenTest, AFileThatIsNoDatabaseDisablesTheDatabase)
{
    std::ofstream(m_temp.Path() / "notes.db") << "these are no database pages\n";
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseAccess, 0, 1, "notes.db", "", "", "", "");
    ExpectDisabledOnce(reporting);
    EXPECT_EQ(testsupport::ReadFileText(m_temp.Path() / "notes.db"), "these are no database pages\n");
}

TEST_F(ReportingOpenTest, ClosedPortDisablesTheDatabaseWithoutLoggingThePassword)
{
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseMySql, 0, 1, "", "me", "Very$ecret", "127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()),
                   "stats");
    ExpectDisabledOnce(reporting);
    EXPECT_EQ(ReportingLog().find("Very$ecret"), std::string::npos);
}

TEST_F(ReportingOpenTest, SqlServerWithoutServerDisablesTheDatabase)
{
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseSqlServer, 0, 1, "", "sa", "Very$ecret", "127.0.0.1", "stats");
    ExpectDisabledOnce(reporting);
    EXPECT_EQ(ReportingLog().find("Very$ecret"), std::string::npos);
}

TEST_F(ReportingOpenTest, DatabaseFileInAFolderWithBlanks)
{
    const std::filesystem::path folder = m_temp.Path() / "Telmora Sorvane 10" / "a  b";
    std::filesystem::create_directories(folder);
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseAccess, 0, 1, (folder / "stats 1.db").string(), "", "", "", "");
    EXPECT_TRUE(reporting.OpenDBConnection());
    EXPECT_TRUE(std::filesystem::exists(folder / "stats 1.db"));
}

TEST_F(ReportingOpenTest, OracleNeverOpens)
{
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(CReporting::DatabaseTypeOracle, 0, 1, "", "", "", "", "");
    EXPECT_EQ(reporting.CountPulledMails(), 0);  // an operation before any explicit opening
    ExpectDisabledOnce(reporting);
    EXPECT_EQ(reporting.BuildConnectionString(), "");
}

TEST_F(ReportingOpenTest, DisabledDatabaseIsNeverOpened)
{
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseAccess, 0, 0, "stats.db", "", "", "", "");
    EXPECT_FALSE(reporting.OpenDBConnection());
    EXPECT_EQ(reporting.MailExistsInDB("A", "sales"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "stats.db"));
    EXPECT_NE(ReportingLog().find("trying to OpenDBConnection, but database is not enabled"), std::string::npos);
}

TEST_F(ReportingOpenTest, ServerGoneAfterOpeningReportsFailure)
{
    MariaDbServer server;
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseMySql, 0, 1, "", server.User(), server.Password(), "127.0.0.1:" + std::to_string(server.Port()),
                   server.Database());
    ASSERT_TRUE(reporting.OpenDBConnection());
    ASSERT_TRUE(reporting.WriteMailIDToDB({}, _ReportMail{}));
    server.Stop();
    EXPECT_FALSE(reporting.WriteMailIDToDB({}, _ReportMail{}));
    EXPECT_FALSE(reporting.SetMailStatus("A", "sales", 200));
    EXPECT_EQ(reporting.MailExistsInDB("A", ""), std::nullopt);
    EXPECT_FALSE(reporting.ReadAccountMails("", {}, ""));
    EXPECT_EQ(ReportingLog().find(server.Password()), std::string::npos);
}

TEST_F(ReportingOpenTest, IntegratedMariaDbLoginUsesTheSocket)
{
    // The tests run as root, and MariaDB's root logs in by its unix-socket identity.
    const MariaDbServer& server = MariaDbServer::Shared();
    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
    reporting.Init(DatabaseMySql, 1, 1, "", "ignored", "ignored", server.Socket(), server.Database());
    EXPECT_TRUE(reporting.OpenDBConnection());
    EXPECT_EQ(reporting.m_bEnabled, 1);
}

TEST_F(ReportingOpenTest, TheCompiledInVersionStampsANewDatabase)
{
    // Major 10, build above every schema level the upgrade rules know (the newest is 1086).
    const std::string version = platform::kProgramVersion;
    ASSERT_EQ(version.rfind("10.", 0), 0u) << version;
    EXPECT_GT(std::stoi(version.substr(version.rfind('.') + 1)), 1086) << version;

    CReporting reporting(ReportingEnvironment{&m_log, &m_clock, "", m_temp.Folder(), 1});
    reporting.Init(DatabaseAccess, 0, 1, "stats.db", "", "", "", "");
    ASSERT_TRUE(reporting.OpenDBConnection());
    EXPECT_EQ(reporting.GetCurrentDBVersion({}), version);
    EXPECT_TRUE(reporting.WriteMailIDToDB({}, _ReportMail{}));
}

// --- a SQLite file locked by another process, or lost after it held rows ---
class ReportingSqliteFileTest : public ReportingOpenTest {
protected:
    std::unique_ptr<CReporting> Reporting()
    {
        auto reporting = std::make_unique<CReporting>(ReportingEnvironment{&m_log, &m_clock, kVersion, m_temp.Folder(), 1});
        reporting->Init(DatabaseAccess, 0, 1, "stats.db", "", "", "", "");
        return reporting;
    }
    std::string File() const { return m_temp.Folder() + "stats.db"; }
    std::filesystem::path Marker() const { return m_temp.Path() / HeldRowsMarker::kFileName; }
    std::vector<std::string> m_reported;
    void SetUp() override
    {
        ReportingOpenTest::SetUp();
        m_log.SetFailureSink([this](std::string_view text) { m_reported.emplace_back(text); });
    }
};

// Another process holds the write lock: the first statement that waits its time-out in vain
// ends the database's use for the run, so a run of many mails waits once, not per statement.
// The next run uses the database again.
// Fault guarded: every statement waited its 5 s (12 mails took 126 s), holding the instance lock.
TEST_F(ReportingSqliteFileTest, ALockedDatabaseIsWaitedForOnceAndUsedAgainByTheNextRun)
{
    auto reporting = Reporting();
    ASSERT_TRUE(reporting->OpenDBConnection());
    soci::session other(*factory_sqlite3(), "db=\"" + File() + "\"");
    other << "BEGIN IMMEDIATE";
    EXPECT_FALSE(reporting->WriteMailIDToDB({}, _ReportMail{}));
    EXPECT_EQ(reporting->m_bEnabled, 0);
    EXPECT_TRUE(reporting->IsOffForALock());
    for (int mail = 0; mail < 3; ++mail) {
        EXPECT_EQ(reporting->FindMailRow("A", "sales"), std::nullopt);
        EXPECT_FALSE(reporting->WriteMailIDToDB({}, _ReportMail{}));
        EXPECT_FALSE(reporting->OpenDBConnection());
    }
    EXPECT_EQ(Occurrences(ReportingLog(), "Msg: database is locked"), 1u) << ReportingLog();
    EXPECT_EQ(m_reported, std::vector<std::string>{"statistics database " + File() + " cannot be used: database is locked"});

    other << "ROLLBACK";
    EXPECT_TRUE(reporting->BeginRun());
    EXPECT_FALSE(reporting->BeginRun()) << "only a run that met the lock starts it again";
    _ReportMail mail;
    mail.File = "AB12";
    mail.Account = "sales";
    EXPECT_TRUE(reporting->WriteMailIDToDB({}, mail));
    EXPECT_EQ(reporting->FindMailRow("AB12", "sales"), MailRow::Own);
}

// A file that held rows and is then emptied or removed (the natural answer to a "corrupt"
// error) is a lost database: created anew, it would make every mail a leave-on-server account
// still has on the server new. The opening fails, names the file and the marker; removing the
// marker starts a new database knowingly.
// Fault guarded: a new empty database was created in silence.
TEST_F(ReportingSqliteFileTest, AFileThatHeldRowsIsNeverCreatedAnew)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "emptied");
        std::filesystem::remove(File());
        std::filesystem::remove(Marker());
        m_reported.clear();
        {
            auto reporting = Reporting();
            ASSERT_TRUE(reporting->OpenDBConnection());
            EXPECT_FALSE(std::filesystem::exists(Marker())) << "no row yet";
            ASSERT_TRUE(reporting->WriteMailIDToDB({}, _ReportMail{}));
            EXPECT_EQ(testsupport::ReadFileText(Marker()), File() + "\n");
        }
        if (removed)
            std::filesystem::remove(File());
        else
            std::filesystem::resize_file(File(), 0);

        auto next = Reporting();
        EXPECT_FALSE(next->OpenDBConnection());
        EXPECT_EQ(next->m_bEnabled, 0);
        EXPECT_EQ(next->MailExistsInDB("A", "sales"), std::nullopt);
        EXPECT_EQ(std::filesystem::exists(File()), !removed);
        ASSERT_EQ(m_reported.size(), 1u);
        EXPECT_EQ(m_reported[0].rfind("statistics database " + File() + " cannot be used: the file is missing or "
                                      "empty, but it held the mails' rows (" + Marker().string() + " names it)", 0),
                  0u)
            << m_reported[0];
        EXPECT_NE(m_reported[0].find("or remove " + Marker().string() + " to start a new database knowingly"),
                  std::string::npos);

        std::filesystem::remove(Marker());
        EXPECT_TRUE(Reporting()->OpenDBConnection()) << "a new database, knowingly";
    }
}

// A file that never held a row is created anew as before, and so is one the marker does not
// name (another file chosen since). A file written before the marker existed gets it at its
// first opening, so an upgrade protects the rows it holds.
TEST_F(ReportingSqliteFileTest, OnlyTheFileTheMarkerNamesIsKeptFromBeingCreatedAnew)
{
    ASSERT_TRUE(Reporting()->OpenDBConnection());
    std::filesystem::remove(File());
    EXPECT_TRUE(Reporting()->OpenDBConnection()) << "it never held a row";
    EXPECT_FALSE(std::filesystem::exists(Marker()));

    // Written by a program that kept no marker.
    {
        CReporting earlier;
        earlier.Init(DatabaseAccess, 0, 1, File(), "", "", "", "");
        ASSERT_TRUE(earlier.WriteMailIDToDB({}, _ReportMail{}));
    }
    EXPECT_FALSE(std::filesystem::exists(Marker()));
    ASSERT_TRUE(Reporting()->OpenDBConnection());
    EXPECT_EQ(testsupport::ReadFileText(Marker()), File() + "\n");

    testsupport::WriteFileText(Marker(), m_temp.Folder() + "other.db\n");
    std::filesystem::remove(File());
    EXPECT_TRUE(Reporting()->OpenDBConnection()) << "the marker names another file";
    EXPECT_TRUE(m_reported.empty());
}

// The marker is read as the settings files are. Fault guarded: a FIFO in its place held every
// run that opened the database in open() for good (and with it the single-instance lock); a link
// to /dev/zero grew the run's memory until it died. Such a marker tells nothing: a database that
// holds rows gets a marker that names it in its place, and a missing one is not created anew,
// since it may have held rows.
TEST_F(ReportingSqliteFileTest, AMarkerThatIsNoRegularFileHoldsNoRunAndLetsNoFileBeCreatedAnew)
{
    for (const testsupport::NotAFile& notAFile : testsupport::FifoAndDevZero()) {
        SCOPED_TRACE(notAFile.label);
        std::filesystem::remove(File());
        m_reported.clear();
        ASSERT_TRUE(Reporting()->OpenDBConnection()) << "a new database";
        testsupport::PutNotAFile(Marker(), notAFile.kind);
        {
            auto reporting = Reporting();
            ASSERT_TRUE(reporting->OpenDBConnection());
            ASSERT_TRUE(reporting->WriteMailIDToDB({}, _ReportMail{}));
        }
        EXPECT_EQ(testsupport::ReadFileText(Marker()), File() + "\n") << "replaced by a marker naming the file";

        std::filesystem::remove(Marker());
        testsupport::PutNotAFile(Marker(), notAFile.kind);
        std::filesystem::remove(File());
        EXPECT_FALSE(Reporting()->OpenDBConnection());
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_EQ(m_reported, std::vector<std::string>{
                                  "statistics database " + File() + " cannot be used: the file is missing or empty, and "
                                  "whether it held the mails' rows cannot be told (" + Marker().string() +
                                  notAFile.reason + "); it is not created anew, since accounts that leave their mails "
                                  "on the server would then receive every mail still there again. Put the file back, "
                                  "or remove " + Marker().string() + " to start a new database knowingly"});
        std::filesystem::remove(Marker());
    }
}

TEST(CReportingNames, DatabaseTypeFromName)
{
    const struct {
        const char* name;
        int type;
    } cases[] = {{"Access", 0}, {"sql", 1}, {"mysql", 2}, {"ORACLE", 3}, {"SQL Server", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CReporting::DatabaseTypeFromName(c.name), c.type) << c.name;
}

}  // namespace
