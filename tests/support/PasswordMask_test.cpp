// Masking of passwords in the files of a support report: every known password in any text,
// plain, as XML text and as stored (Base64). The password fields of settings files:
// SettingsFileMask_test.
#include "support/PasswordMask.h"

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "testsupport/ParamLabel.h"
#include "util/CUtility.h"

using support::PasswordMask;

namespace {

// A password is hidden where it stands as a value (a PASS or AUTH argument, a link's user part,
// a connection text's field) and never where its letters are part of a word: a one-letter
// password once turned every "p" of a report into "***".
struct StandingCase {
    const char* label;
    const char* password;
    std::string text;
    std::string masked;
};

class PasswordStandingTest : public ::testing::TestWithParam<StandingCase> {};

TEST_P(PasswordStandingTest, IsMaskedWhereItStandsAsAValueAndTheTextStaysReadable)
{
    PasswordMask mask;
    mask.AddPassword(GetParam().password);
    EXPECT_EQ(mask.Mask(GetParam().text), GetParam().masked);
}

const std::string kReadable = "db exception Error: 0 Description: Lost connection at 'reading initial communication "
                              "packet', system error: 115; the e-mail of anna@example.test, e.g. its attachment";

const StandingCase kStandingCases[] = {
    {"OneLetterInsideWordsStays", "p", kReadable, kReadable},
    // A hyphen or a full stop ends a word, so a password next to one is masked.
    {"OneLetterBesideAHyphenOrADot", "e", "the e-mail of anna@example.test, e.g. its attachment",
     "the ***-mail of anna@example.test, ***.g. its attachment"},
    {"PasswordAtTheEndOfASentence", "hunter2", "the password is hunter2.", "the password is ***."},
    {"PasswordBeforeAHyphen", "hunter2", "-ERR hunter2-x refused", "-ERR ***-x refused"},
    {"PasswordAfterADot", "hunter2", "anna.hunter2 logged in", "anna.*** logged in"},
    {"OneLetterPassArgument", "p", "C: PASS p\r\nS: +OK Logged in.", "C: PASS ***\r\nS: +OK Logged in."},
    {"OneLetterAuthLoginAnswerInBase64", "e", "C: AUTH LOGIN\r\nC: YW5uYQ==\r\nC: ZQ==\r\n",
     "C: AUTH LOGIN\r\nC: YW5uYQ==\r\nC: ***\r\n"},
    {"OneLetterLinkUserPart", "a", "GET https://anna:a@feeds.example/news: failed",
     "GET https://anna:***@feeds.example/news: failed"},
    {"OneLetterConnectionField", "a", "host='db.example' password='a' charset='utf8mb4'",
     "host='db.example' password='***' charset='utf8mb4'"},
    {"LongPasswordAsAValue", "Konto-Geheim-17", "USER anna PASS Konto-Geheim-17 (Konto-Geheim-17)",
     "USER anna PASS *** (***)"},
    // Fault guarded: a password beside typographic quotes (UTF-8, or Latin-1 bytes of an old
    // log) counted as a piece of a longer word and stayed in the report.
    {"PasswordInTypographicQuotes", "Konto-Geheim-17",
     "-ERR Passwort \xE2\x80\x9EKonto-Geheim-17\xE2\x80\x9C, \xABKonto-Geheim-17\xBB",
     "-ERR Passwort \xE2\x80\x9E***\xE2\x80\x9C, \xAB***\xBB"},
    // Fault guarded: a password at the start of a logged line continuation stayed in the
    // support report. A log entry holds its line ends as "\r" and "\n", whose letter counted as
    // glued to the password; the word rule still holds after any other backslash.
    {"PasswordAtTheStartOfALoggedLineContinuation", "hunter2",
     "S: 535 rejected:\\r\\nhunter2\\rhunter2\\r\\n C: hunter2 \\nxhunter2 \\thunter2",
     "S: 535 rejected:\\r\\n***\\r***\\r\\n C: *** \\nxhunter2 \\thunter2"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PasswordStandingTest, ::testing::ValuesIn(kStandingCases), testsupport::ByLabel());

TEST(PasswordMaskTest, EveryFormOfAPasswordBecomesStars)
{
    PasswordMask mask;
    mask.AddPassword("p&s\"s<1>");
    const std::string base64 = CUtility::EncodeBase64Text("p&s\"s<1>");
    EXPECT_EQ(mask.Mask("USER anna PASS p&s\"s<1> done"), "USER anna PASS *** done");
    EXPECT_EQ(mask.Mask("<Server Pass=\"" + base64 + "\"/>"), "<Server Pass=\"***\"/>");
    EXPECT_EQ(mask.Mask("<note>p&amp;s\"s&lt;1&gt;</note>"), "<note>***</note>");
    EXPECT_EQ(mask.Mask("<note text=\"p&amp;s&quot;s&lt;1&gt;\"/>"), "<note text=\"***\"/>");
    EXPECT_EQ(mask.Mask("p&s\"s<1>p&s\"s<1>"), "******");
}

// A password that is part of another is masked only after the longer one, so no tail of the
// longer one is left in the text.
TEST(PasswordMaskTest, ALongerPasswordIsMaskedWhole)
{
    PasswordMask mask;
    mask.AddPassword("geheim");
    mask.AddPassword("supergeheim2");
    EXPECT_EQ(mask.Mask("a=supergeheim2 b=geheim"), "a=*** b=***");
}

TEST(PasswordMaskTest, NoPasswordKnownLeavesTheTextAsItIs)
{
    PasswordMask mask;
    mask.AddPassword("");
    EXPECT_EQ(mask.Mask("nothing *** to hide\r\n"), "nothing *** to hide\r\n");
}

TEST(PasswordMaskTest, TakesEveryPasswordOfTheConfiguration)
{
    CMasterConfig config;
    config.m_strDataFolder = "/nonexistent/";
    ASSERT_TRUE(config.AddAccount("sales").Ok());
    config.m_accounts.back()->m_PWD = "account-secret";
    config.m_accounts.back()->m_UID = "anna";
    CSMTPConfig server;
    server.Pass = "smtp-secret";
    server.User = "mailer";
    config.m_smtpServers.push_back(server);
    config.SqlServerPassword = "sql-secret";
    config.TaskPassword = "task-secret";
    kvRSSFramework::CFeedSource feed;
    feed.Link = "http://reader:feed secret@feeds.example.test/rss?pwd=query-secret";
    config.m_feeds.push_back(feed);
    // Logs of older runs may hold what a feed's server quoted back: the password decoded, the
    // Basic credentials, a token.
    feed.Link = "http://bob:p%40ss9@feeds.example.test/rss?token=Tk9";
    config.m_feeds.push_back(feed);
    const PasswordMask mask = PasswordMask::FromConfig(config);
    EXPECT_EQ(mask.Mask("account-secret smtp-secret sql-secret task-secret " +
                        CUtility::EncodeBase64Text("smtp-secret") + " feed secret query-secret p@ss9 " +
                        CUtility::EncodeBase64Text("bob:p@ss9") + " Tk9"),
              "*** *** *** *** *** *** *** *** *** ***");
    // The shapes that need the user name: the AUTH PLAIN message and the Basic credentials.
    EXPECT_EQ(mask.Mask(CUtility::EncodeBase64Text(std::string("\0anna\0account-secret", 20)) + " " +
                        CUtility::EncodeBase64Text("mailer:smtp-secret")),
              "*** ***");
}

// Fault guarded: a log line holding a password as an IMAP quoted string, as XML numeric
// references, percent-encoded, in Windows-1252 bytes and their Base64, or in the AUTH PLAIN
// message went into the report; so did a password no longer configured, where the command that
// sent it stood in the log.
TEST(PasswordMaskTest, AReportedLogKeepsNoPasswordByValueOrByPosition)
{
    PasswordMask mask;
    mask.AddPassword("Gr\xC3\xBC\xC3\x9F\"e 7", "anna");
    const std::string windows1252 = "Gr\xFC\xDF\"e 7";
    const std::string log =
        "2026-03-02 10:00:00  response: a001 NO \"Gr\xC3\xBC\xC3\x9F\\\"e 7\" refused\n"
        "2026-03-02 10:00:01  <pwd>Gr&#252;&#xDF;&quot;e 7</pwd> ?pwd=Gr%C3%BC%C3%9F%22e%207&a=1\n"
        "2026-03-02 10:00:02  -ERR " + windows1252 + " (" + CUtility::EncodeBase64Text(windows1252) + ")\n"
        "2026-03-02 10:00:03  C: AUTH PLAIN\\r\\nS: 334 \\r\\nC: " +
        CUtility::EncodeBase64Text(std::string("\0anna\0", 6) + "Gr\xC3\xBC\xC3\x9F\"e 7") + "\n"
        "2026-03-02 10:00:04  send: PASS an old password\\r\\nC: a002 LOGIN anna \"old\"\n";
    EXPECT_EQ(mask.Mask(log), "2026-03-02 10:00:00  response: a001 NO \"***\" refused\n"
                              "2026-03-02 10:00:01  <pwd>***</pwd> ?pwd=***&a=1\n"
                              "2026-03-02 10:00:02  -ERR *** (***)\n"
                              "2026-03-02 10:00:03  C: AUTH PLAIN\\r\\nS: 334 \\r\\nC: ***\n"
                              "2026-03-02 10:00:04  send: PASS ***\\r\\nC: a002 LOGIN anna \"***\"\n");
}

// A feed's token in a link ("?Token=PLUS+sign+tok") as the logs of a run may hold it, quoted by
// a web framework's page: decoded, written back with %20, HTML-escaped.
TEST(PasswordMaskTest, AFeedsTokenIsHiddenAsAWebFrameworkQuotesIt)
{
    CMasterConfig config;
    kvRSSFramework::CFeedSource feed;
    feed.Link = "https://feeds.example.test/rss?a=1&Token=PLUS+sign+tok";
    config.m_feeds.push_back(feed);
    const PasswordMask mask = PasswordMask::FromConfig(config);
    EXPECT_EQ(mask.Mask("401 Token=PLUS sign tok | PLUS%20sign%20tok | PLUS&#43;sign&#x2B;tok | PLUS&plus;sign&plus;tok"),
              "401 Token=*** | *** | *** | ***");
}

}  // namespace
