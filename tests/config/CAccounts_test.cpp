/*
 * Tests CAccounts, an account record built from a CMasterConfig, and its helpers. These cover
 * splitting the destination list, case-insensitive member lookup, choosing an SMTP server index,
 * and delete schedules dated by an injected clock. A schedule date is written day first as
 * day.month.year followed by the time, and ParseDeleteScheduleDate accepts only that form.
 */
#include "config/CAccounts.h"

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"

TEST(CAccountsTest, NewAccountTakesDefaultsFromTheConfiguration)
{
    CMasterConfig config;
    config.m_strDataFolder = "/data/";
    config.poptimeout = 45;
    config.m_smtpServers.resize(2);
    config.m_smtpServers[1].DefaultServer = 1;

    const CAccounts account("Sales", config);
    // The account name is appended directly to the data folder, so the folder in the configuration
    // carries its trailing slash.
    EXPECT_EQ(account.datadir, "/data/Sales");
    EXPECT_EQ(account.m_strName, "Sales");
    EXPECT_EQ(account.port, 110);
    EXPECT_EQ(account.pull, 1);
    EXPECT_EQ(account.scheduleddeletingdays, 3);
    EXPECT_EQ(account.allowanonymous, 1);
    EXPECT_EQ(account.sendtopostmaster, 1);
    EXPECT_EQ(account.ADImportOnlyPrimary, 1);
    EXPECT_EQ(account.timeout, 45);
    // The account's server is the first one flagged as the default, here the second in the list.
    EXPECT_EQ(account.m_nSmtpServer, 1);
}

TEST(CAccountsTest, SplitDestinationsTrimsAndDropsEmptyPieces)
{
    struct { const char* dest; std::vector<std::string> expected; } cases[] = {
        {"", {}},
        {"a@x.de", {"a@x.de"}},
        {"a@x.de;b@x.de;", {"a@x.de", "b@x.de"}},
        {" a@x.de ; b@x.de", {"a@x.de", "b@x.de"}},
        {";;a@x.de;;", {"a@x.de"}},
        {" ; ", {}},
    };
    CMasterConfig config;
    CAccounts account("a", config);
    // One account serves all rows, so SplitDestinations must replace m_destinations; if it
    // appended, later rows would still hold earlier addresses.
    for (const auto& c : cases) {
        account.dest = c.dest;
        account.SplitDestinations();
        EXPECT_EQ(account.m_destinations, c.expected) << '"' << c.dest << '"';
    }
}

TEST(CAccountsTest, IsMemberIgnoresCase)
{
    CMasterConfig config;
    CAccounts account("a", config);
    account.m_members.push_back(std::make_unique<DomainMember>("Ann", "Ann@Example.com"));
    // IsMember answers 1 or 0 and compares the whole address without regard to case.
    EXPECT_EQ(account.IsMember("ann@example.COM"), 1);
    EXPECT_EQ(account.IsMember("bob@example.com"), 0);
}

TEST(CAccountsTest, GetSMTPServerIndexFallsBackToTheFirstDefaultServer)
{
    struct Case {
        const char* label;
        int stored;
        std::vector<int> defaultFlags;
        int expected;
    } cases[] = {
        {"in range kept", 0, {0, 1, 0}, 0},
        {"out of range to default", 7, {0, 1, 0}, 1},
        {"negative to default", -1, {0, 1, 1}, 1},
        {"no default", 7, {0, 0, 0}, -1},
        {"empty list", 0, {}, -1},
    };
    CMasterConfig config;
    CAccounts account("a", config);
    for (const Case& c : cases) {
        std::vector<CSMTPConfig> servers(c.defaultFlags.size());
        for (size_t i = 0; i < servers.size(); ++i)
            servers[i].DefaultServer = c.defaultFlags[i];
        account.m_nSmtpServer = c.stored;
        // The chosen index is also stored in the account, so a fallback or -1 replaces the stored
        // value; a negative index and one past the end are both treated as invalid.
        EXPECT_EQ(account.GetSMTPServerIndex(servers), c.expected) << c.label;
        EXPECT_EQ(account.m_nSmtpServer, c.expected) << c.label;
    }
}

TEST(CAccountsTest, AddDeleteScheduleCountsDaysAcrossTheMonthEnd)
{
    CMasterConfig config;
    CAccounts account("a", config);
    const platform::FixedClock clock(platform::MakeLocalTime(2013, 2, 28, 10, 0, 0));
    // With the default of 3 days, counting from 28 February 2013 gives 1, 2 and 3 March, so the
    // date crosses the month end and keeps the time of day.
    account.AddDeleteSchedule("ABCDEF", clock);
    ASSERT_EQ(account.m_deleteSchedules.size(), 1u);
    EXPECT_EQ(account.m_deleteSchedules[0].date, "03.03.2013 10:00:00");
    EXPECT_EQ(account.m_deleteSchedules[0].status, DeleteScheduleNew);

    account.scheduleddeletingdays = 1;
    // 2012 is a leap year, so one day after 28 February is the 29th; the time one second before
    // midnight stays as it is.
    account.AddDeleteSchedule("LEAP", platform::FixedClock(platform::MakeLocalTime(2012, 2, 28, 23, 59, 59)));
    EXPECT_EQ(account.m_deleteSchedules[1].date, "29.02.2012 23:59:59");
}

TEST(CAccountsTest, FindAndMarkDeleteSchedules)
{
    CMasterConfig config;
    CAccounts account("a", config);
    account.m_deleteSchedules.push_back({"00FFAB", "01.01.2020 00:00:00", DeleteScheduleStored});
    // The lookup ignores case and returns the index of the match, or -1 if there is none.
    EXPECT_EQ(account.FindDeleteSchedule("00ffab"), 0);
    EXPECT_EQ(account.FindDeleteSchedule("00FFAC"), -1);
    account.MarkDeleteScheduleDeleted(0);
    EXPECT_EQ(account.m_deleteSchedules[0].status, DeleteScheduleDeleted);
    // An index outside the list, above or below, throws std::invalid_argument instead of being
    // ignored.
    EXPECT_THROW(account.MarkDeleteScheduleDeleted(1), std::invalid_argument);
    EXPECT_THROW(account.MarkDeleteScheduleDeleted(-1), std::invalid_argument);
}

TEST(DeleteScheduleTest, DateIsParsedWithTheFormatItIsWrittenIn)
{
    const auto parsed = ParseDeleteScheduleDate("03.03.2013 10:00:00");
    ASSERT_TRUE(parsed.has_value());
    // The text is read day first, as local time.
    EXPECT_EQ(*parsed, platform::MakeLocalTime(2013, 3, 3, 10, 0, 0));
    // Month-first or ISO texts are not silently read another way.
    for (const char* bad : {"", "2013-03-03 10:00:00", "03.03.2013", "03.03.2013 10:00:00 x", "garbage"})
        EXPECT_FALSE(ParseDeleteScheduleDate(bad).has_value()) << bad;
}
