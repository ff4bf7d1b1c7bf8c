// The size limit with its daily window and the mail-count limit, in their POP3 and IMAP
// forms, at times fixed by the injected clock.
#include "receive/MailLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestContext.h"
#include "platform/LogLine.h"
#include "testsupport/ParamLabel.h"

namespace {

using testsupport::CountOf;
using testsupport::EngineTestContext;

// A local time on one fixed day; only the time of day matters to the limits.
platform::TimePoint At(int hour, int minute, int second = 0)
{
    return platform::MakeLocalTime(2026, 3, 1, hour, minute, second);
}

// One row: the window's start and end texts, the time of day to test, and the verdict expected.
struct WindowCase {
    const char* label;
    const char* from;
    const char* to;
    int hour, minute, second;
    SizeLimitWindow expected;
};

class SizeLimitWindowTable : public ::testing::TestWithParam<WindowCase> {};

TEST_P(SizeLimitWindowTable, OpenStrictlyInsideToTheSecond)
{
    const WindowCase& c = GetParam();
    EngineTestContext test;
    EXPECT_EQ(TestSizeLimitWindow(c.from, c.to, At(c.hour, c.minute, c.second), test.m_logs.Log()), c.expected);
}

constexpr auto Open = SizeLimitWindow::Open;
constexpr auto Closed = SizeLimitWindow::Closed;
constexpr auto Malformed = SizeLimitWindow::Malformed;

// Seconds at either end of the window are ignored. 23:59:59 counts as 23:59, so 23:58:59 is open
// and 23:59:00 is closed; 08:30:59 counts as 08:30, so 08:30:30 is open. Neither end belongs to
// the window, which may run across midnight: 22:00 to 06:00 is open at 23:00 and 05:00 but closed
// at 22:00, 06:00 and noon. A missing colon, a leading colon, an hour above 23, a minute above 59
// or a negative hour gives Malformed.
INSTANTIATE_TEST_SUITE_P(
    Windows, SizeLimitWindowTable,
    ::testing::Values(WindowCase{"DefaultAtMidnightIsClosed", "00:00:00", "23:59:59", 0, 0, 0, Closed},
                      WindowCase{"DefaultOneSecondAfterMidnight", "00:00:00", "23:59:59", 0, 0, 1, Open},
                      WindowCase{"DefaultAt235859", "00:00:00", "23:59:59", 23, 58, 59, Open},
                      WindowCase{"DefaultEndsAt2359SecondsIgnored", "00:00:00", "23:59:59", 23, 59, 0, Closed},
                      WindowCase{"DefaultAt235930", "00:00:00", "23:59:59", 23, 59, 30, Closed},
                      WindowCase{"StartSecondsIgnored", "08:30:59", "09:00:00", 8, 30, 30, Open},
                      WindowCase{"AcrossMidnightLateEvening", "22:00:00", "06:00:00", 23, 0, 0, Open},
                      WindowCase{"AcrossMidnightEarlyMorning", "22:00:00", "06:00:00", 5, 0, 0, Open},
                      WindowCase{"AcrossMidnightNoon", "22:00:00", "06:00:00", 12, 0, 0, Closed},
                      WindowCase{"AcrossMidnightAtItsStart", "22:00:00", "06:00:00", 22, 0, 0, Closed},
                      WindowCase{"AcrossMidnightAtItsEnd", "22:00:00", "06:00:00", 6, 0, 0, Closed},
                      WindowCase{"NoColon", "0800", "17:00", 12, 0, 0, Malformed},
                      WindowCase{"ColonFirst", "08:00", ":17", 12, 0, 0, Malformed},
                      WindowCase{"HourOutOfRange", "24:00:00", "23:00:00", 12, 0, 0, Malformed},
                      WindowCase{"MinuteOutOfRange", "08:00:00", "10:60:00", 12, 0, 0, Malformed},
                      WindowCase{"NegativeHour", "-1:00:00", "10:00:00", 5, 0, 0, Malformed}),
    testsupport::ByLabel());

// An hour of 25 makes the window malformed, and the receive log says so, giving both ends of the
// window.
TEST(SizeLimitWindow, OutOfRangeTimeIsLoggedClearly)
{
    EngineTestContext test;
    TestSizeLimitWindow("25:00:00", "06:00:00", At(12, 0), test.m_logs.Log());
    EXPECT_NE(test.LogOf(LogKindReceive).find("the time window 25:00:00 - 06:00:00 has an hour or minute out of range"),
              std::string::npos);
}

// One call of the warning callback, holding its subject and text.
struct Warning {
    std::string subject;
    std::string text;
};

// One row: mailbox kind, mail size in bytes, time of day, window start, whether to download, the
// one receive-log line expected, and whether a warning is sent. The window's end is left as the
// context sets it, which kNotNow shows as 23:59:59.
struct SizeCase {
    const char* label;
    MailboxKind kind;
    std::uint64_t size;
    int hour, minute, second;
    const char* from;
    bool download;
    const char* logLine;  // "": nothing in the receive log
    bool warned;
};

class SizeLimitTable : public ::testing::TestWithParam<SizeCase> {};

// A limit of 2 KB, so 2048 bytes and more are held back inside the window.
TEST_P(SizeLimitTable, DownloadFlagLogAndWarning)
{
    const SizeCase& c = GetParam();
    // The injected clock fixes the time of day at which the window is judged.
    EngineTestContext test(At(c.hour, c.minute, c.second));
    test.m_config.m_bMailSizeOn = 1;
    test.m_config.m_nMailSizeKB = 2;
    test.m_config.m_strMailSizeFrom = c.from;
    std::vector<Warning> warnings;
    const LimitWarning warn = [&](const std::string& subject, const std::string& text) {
        warnings.push_back({subject, text});
    };

    bool download = false;
    // The call must not throw for any row, including those with malformed or out-of-range windows.
    // The 5 and "ABC" are the mail number and id that the warning text repeats.
    EXPECT_NO_THROW(download = SizeLimitAllowsDownload(test.m_context, c.kind, 5, c.size, "ABC", warn));

    EXPECT_EQ(download, c.download);
    const std::string log = test.LogOf(LogKindReceive);
    if (std::string(c.logLine).empty()) {
        EXPECT_EQ(log.find("Mail size limit"), std::string::npos) << log;
    } else {
        EXPECT_EQ(CountOf(log, c.logLine), 1) << log;
    }
    ASSERT_EQ(warnings.size(), c.warned ? 1U : 0U);
    if (c.warned) {
        EXPECT_EQ(warnings[0].subject, "Mail exceeds size limit");
        // The warning body is the number-and-id line, a CR LF, and then the same text as the log
        // line.
        EXPECT_EQ(warnings[0].text, std::string("mail nr. 5, id ABC\r\n") + c.logLine);
    }
}

constexpr auto Pop3 = MailboxKind::Pop3;
constexpr auto Imap = MailboxKind::Imap;
// POP3's line when it holds a mail back; 2048 bytes are shown as 2 kb.
constexpr const char* kApplied =
    "Mail size limit applied, pull only mails smaller than 2 kb mails, this mail has 2 kb - do not receive";
// POP3's line when the time of day lies outside the window.
constexpr const char* kNotNow = "Mail size limit - time to apply rule is not now (00:00:00 - 23:59:59";

// POP3 warns only when it holds a mail back inside an open window. Outside the window, it
// downloads and logs a not-now line. A malformed window holds back with no line, while an
// out-of-range hour holds back with its out-of-range line. IMAP logs one line for every mail it
// judges, ending in receive 1 or 0. It shows the size in whole kb rounded down, so 2047 bytes is 1
// kb; it never warns, and a malformed window holds back.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeLimitTable,
    ::testing::Values(
        SizeCase{"Pop3ExactSizeHeldBack", Pop3, 2048, 12, 0, 0, "00:00:00", false, kApplied, true},
        SizeCase{"Pop3OneByteLessDownloaded", Pop3, 2047, 12, 0, 0, "00:00:00", true, "", false},
        SizeCase{"Pop3OutsideWindowDownloaded", Pop3, 2048, 23, 59, 30, "00:00:00", true, kNotNow, false},
        SizeCase{"Pop3MalformedWindowHoldsBackSilently", Pop3, 2048, 12, 0, 0, "0000", false, "", false},
        SizeCase{"Pop3OutOfRangeHourHoldsBack", Pop3, 2048, 12, 0, 0, "99:00:00", false, "out of range", false},
        SizeCase{"ImapExactSizeHeldBack", Imap, 2048, 12, 0, 0, "00:00:00", false,
                 "Mail size limit used, pull only <2 kb mails , now 2 kb - receive 0", false},
        SizeCase{"ImapBelowLimitLogsTooAndShowsKbRoundedDown", Imap, 2047, 12, 0, 0, "00:00:00", true,
                 "Mail size limit used, pull only <2 kb mails , now 1 kb - receive 1", false},
        SizeCase{"ImapOutsideWindowDownloaded", Imap, 4096, 23, 59, 30, "00:00:00", true,
                 "Mail size limit used, pull only <2 kb mails , now 4 kb - receive 1", false},
        SizeCase{"ImapMalformedWindowHoldsBack", Imap, 4096, 12, 0, 0, "0000", false,
                 "Mail size limit used, pull only <2 kb mails , now 4 kb - receive 0", false}),
    testsupport::ByLabel());

TEST(SizeLimit, OffDownloadsEverythingSilentlyAndLengthZeroHoldsBackEveryMail)
{
    for (MailboxKind kind : {Pop3, Imap}) {
        EngineTestContext test(At(12, 0));
        int warnings = 0;
        const LimitWarning warn = [&](const std::string&, const std::string&) { ++warnings; };
        // With the limit off, even 1000000000 bytes are downloaded, and no size line is logged.
        EXPECT_TRUE(SizeLimitAllowsDownload(test.m_context, kind, 1, 1'000'000'000, "ID", warn));
        EXPECT_EQ(test.LogOf(LogKindReceive).find("Mail size limit"), std::string::npos);

        test.m_config.m_bMailSizeOn = 1;
        // With the limit on and its size left as this context sets it, even a 0-byte mail is held
        // back, so 0 counts as reaching the limit. Only POP3 sends the warning.
        EXPECT_FALSE(SizeLimitAllowsDownload(test.m_context, kind, 1, 0, "ID", warn));
        EXPECT_EQ(warnings, kind == Pop3 ? 1 : 0);
    }
}

// One row: the limit, the current mail's number, the mails on the server, the mails received so
// far, whether the loop ends, and the line expected.
struct CountCase {
    const char* label;
    MailboxKind kind;
    int limit;
    int mailNumber, mailCount, received;
    bool ends;
    const char* logLine;  // "": no limit line
};

class CountLimitTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountLimitTable, EndsTheLoopWithItsLineAndWarning)
{
    const CountCase& c = GetParam();
    EngineTestContext test;
    test.m_config.m_bMailLimitOn = 1;
    test.m_config.m_nMailLimit = c.limit;
    std::vector<Warning> warnings;
    const LimitWarning warn = [&](const std::string& subject, const std::string& text) {
        warnings.push_back({subject, text});
    };

    // True means the receive loop stops at this mail.
    EXPECT_EQ(MailCountLimitEndsLoop(test.m_context, c.kind, c.mailNumber, c.mailCount, c.received, warn), c.ends);

    const std::string log = test.LogOf(LogKindReceive);
    const bool logged = std::string(c.logLine).size() > 0;
    if (logged) {
        EXPECT_EQ(CountOf(log, c.logLine), 1) << log;
    } else {
        EXPECT_EQ(log.find("limit reached"), std::string::npos) << log;
        EXPECT_EQ(log.find("maximum pull limit"), std::string::npos) << log;
    }
    // Only POP3 sends a warning, and only when a limit line was logged; the warning's text is that
    // line.
    const bool pop3Warning = logged && c.kind == Pop3;
    ASSERT_EQ(warnings.size(), pop3Warning ? 1U : 0U);
    if (pop3Warning) {
        EXPECT_EQ(warnings[0].subject, "Mail pull limit reached");
        EXPECT_EQ(warnings[0].text, c.logLine);
    }
}

// POP3 ends only when mails remain beyond the limit. At 3 of 3 received nothing is left, so it
// neither ends nor logs, while IMAP ends and logs at 3 of 3. With 2 of 3 received and a limit of
// 2, POP3 ends. A limit of 0 ends at the first mail.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountLimitTable,
    ::testing::Values(
        CountCase{"Pop3ThreeOfThreeNoMailRemains", Pop3, 3, 3, 3, 3, false, ""},
        CountCase{"ImapThreeOfThreeLogs", Imap, 3, 3, 3, 3, true, "mail max pull number limit reached: 3"},
        CountCase{"Pop3MailsRemain", Pop3, 2, 2, 3, 2, true, "number of pulled mails reached maximum pull limit: 2"},
        CountCase{"Pop3BelowLimit", Pop3, 3, 2, 5, 2, false, ""},
        CountCase{"ImapBelowLimit", Imap, 3, 2, 5, 2, false, ""},
        CountCase{"CountZeroEndsAtTheFirstMail", Pop3, 0, 1, 3, 0, true,
                  "number of pulled mails reached maximum pull limit: 0"}),
    testsupport::ByLabel());

TEST(CountLimit, OffNeverEnds)
{
    EngineTestContext test;
    // The limit is off in a fresh context, so even 100 received mails do not end the loop. An
    // empty callback is passed because no warning is expected.
    EXPECT_FALSE(MailCountLimitEndsLoop(test.m_context, Pop3, 1, 3, 100, {}));
    EXPECT_FALSE(MailCountLimitEndsLoop(test.m_context, Imap, 3, 3, 100, {}));
}

}  // namespace
