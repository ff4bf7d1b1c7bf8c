// A settings file as a support report carries it: every password field's value replaced by
// "***" in the file's own bytes, everything else byte for byte (quoting, line ends, comments,
// encoding), the passwords it holds found in each reading of their stored form; a file that does
// not parse refused with the parser's line and column. And the scan of a file that does not
// parse: the values of its password fields found whatever the quoting.
#include "support/SettingsFileMask.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/PasswordScan.h"
#include "testsupport/ParamLabel.h"
#include "util/CUtility.h"
#include "util/Charset.h"

using support::MaskSettingsFile;
using support::ScanPasswordValues;

namespace {

bool Holds(const std::vector<support::FoundSecrets::Password>& passwords, const std::string& value)
{
    return std::any_of(passwords.begin(), passwords.end(),
                       [&value](const support::FoundSecrets::Password& password) { return password.value == value; });
}

// The user names found beside the first password whose value is `value`.
std::vector<std::string> UsersOf(const support::FoundSecrets& found, const std::string& value)
{
    for (const support::FoundSecrets::Password& password : found.passwords)
        if (password.value == value)
            return password.users;
    return {"(no such password)"};
}

struct MaskCase {
    const char* label;
    std::string xml;
    std::string masked;
    std::vector<std::string> passwords;  // among those found
    std::vector<std::string> feedLinks = {};  // in sorted order
};

class MaskSettingsFileTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSettingsFileTest, ReplacesThePasswordValuesAndKeepsEveryOtherByte)
{
    const MaskCase& c = GetParam();
    auto masked = MaskSettingsFile(c.xml);
    ASSERT_TRUE(masked.Ok()) << masked.Error().text;
    EXPECT_EQ(masked.Value().bytes, c.masked);
    for (const std::string& password : c.passwords)
        EXPECT_TRUE(Holds(masked.Value().secrets.passwords, password)) << password;
    std::vector<std::string> feedLinks = masked.Value().secrets.feedLinks;
    std::sort(feedLinks.begin(), feedLinks.end());
    EXPECT_EQ(feedLinks, c.feedLinks);
}

const MaskCase kMaskCases[] = {
    {"AccountPasswordAsStored", "<sorvan><accounts><sales><uid>anna</uid><pwd>a29udG8tMTc=</pwd></sales></accounts></sorvan>",
     "<sorvan><accounts><sales><uid>anna</uid><pwd>***</pwd></sales></accounts></sorvan>", {"konto-17"}},
    {"ServerAttributeSingleQuotesCrLfAndComment",
     "<sorvan>\r\n<!-- Pass=\"c210cA==\" -->\r\n<SMTPServers><SMTPServer Name='main' Pass = 'c210cA==' "
     "Port=\"25\"/></SMTPServers>\r\n</sorvan>\r\n",
     "<sorvan>\r\n<!-- Pass=\"c210cA==\" -->\r\n<SMTPServers><SMTPServer Name='main' Pass = '***' "
     "Port=\"25\"/></SMTPServers>\r\n</sorvan>\r\n",
     {"smtp"}},
    // The legacy file's field, which the name rule does not take, in the old scrambled form.
    {"LegacySmtppassScrambled", "<sorvan><UseSMTPAuth on=\"true\" smtpuser=\"u\" smtppass=\"STORED\"/></sorvan>",
     "<sorvan><UseSMTPAuth on=\"true\" smtpuser=\"u\" smtppass=\"***\"/></sorvan>",
     {CUtility::UnscrambleText("STORED"), "STORED"}},
    {"DatabaseAndTaskPasswords",
     "<sorvan><DataBase><SqlServerPassword>c3Fs</SqlServerPassword></DataBase><TaskPassword>dGFzaw==</TaskPassword>"
     "</sorvan>",
     "<sorvan><DataBase><SqlServerPassword>***</SqlServerPassword></DataBase><TaskPassword>***</TaskPassword></sorvan>",
     {"sql", "task"}},
    {"BlanksAroundAValueStay", "<r><pwd>\n  c2VjcmV0\n</pwd>\n</r>", "<r><pwd>\n  ***\n</pwd>\n</r>", {"secret"}},
    {"CdataValue", "<r><pwd><![CDATA[s<e>cret]]></pwd></r>", "<r><pwd><![CDATA[***]]></pwd></r>", {"s<e>cret"}},
    {"ReferencesInAValue", "<r><pwd>p&amp;w&#x21;</pwd><x a=\"&quot;\" Pass=\"a&lt;b\"/></r>",
     "<r><pwd>***</pwd><x a=\"&quot;\" Pass=\"***\"/></r>", {"p&w!", "a<b"}},
    {"NameRuleCasePrefixAndEnding",
     "<r xmlns:x=\"urn:x\"><x:Pass>b</x:Pass><PWD>c</PWD><Proxy ProxyPASSWORD=\"d\" passwd='e'/></r>",
     "<r xmlns:x=\"urn:x\"><x:Pass>***</x:Pass><PWD>***</PWD><Proxy ProxyPASSWORD=\"***\" passwd='***'/></r>",
     {"b", "c", "d", "e"}},
    {"OtherNamesAndMarkupUntouched",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"<pwd>x</pwd>\">]>\n<r><!-- <pwd>y</pwd> --><Passage "
     "pwdHint=\"x\">Pass=\"y\" &gt; <?pi Pass=\"z\"?></Passage></r>",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"<pwd>x</pwd>\">]>\n<r><!-- <pwd>y</pwd> --><Passage "
     "pwdHint=\"x\">Pass=\"y\" &gt; <?pi Pass=\"z\"?></Passage></r>",
     {}},
    {"EmptyValues", "<r><pwd></pwd><pwd/><S Pass=\"\"/></r>", "<r><pwd></pwd><pwd/><S Pass=\"***\"/></r>", {}},
    // A file edited in the Windows code page keeps its bytes; the password is read as such.
    {"Windows1252Bytes", "<r><x>caf\xE9</x><pwd>gr\xFCn</pwd></r>", "<r><x>caf\xE9</x><pwd>***</pwd></r>",
     {"gr\xC3\xBCn"}},
    // A feed link keeps its bytes here (the value mask takes its secrets); it is found, its
    // references read.
    {"FeedLinkSecrets",
     "<RSSFeeds><RSSLinks><Link>https://reader:feed-Secret-8@feeds.example.test/x?token=Tk9&amp;a=1</Link></RSSLinks>"
     "<RSSLinks Link=\"http://bob:p%40ss@h.example.test/\"/></RSSFeeds>",
     "<RSSFeeds><RSSLinks><Link>https://reader:feed-Secret-8@feeds.example.test/x?token=Tk9&amp;a=1</Link></RSSLinks>"
     "<RSSLinks Link=\"http://bob:p%40ss@h.example.test/\"/></RSSFeeds>",
     {},
     {"http://bob:p%40ss@h.example.test/", "https://reader:feed-Secret-8@feeds.example.test/x?token=Tk9&a=1"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, MaskSettingsFileTest, ::testing::ValuesIn(kMaskCases), testsupport::ByLabel());

// UTF-8 text as UTF-16 code units in either byte order, with or without a byte-order mark.
std::string Utf16(std::string_view utf8, bool littleEndian, bool byteOrderMark)
{
    std::string bytes;
    const auto unit = [&](unsigned value) {
        const char low = static_cast<char>(value & 0xFF);
        const char high = static_cast<char>(value >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    if (byteOrderMark)
        unit(0xFEFF);
    util::ForEachCodePoint(utf8, [&](char32_t c) {
        if (c < 0x10000) {
            unit(static_cast<unsigned>(c));
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    });
    return bytes;
}

struct Utf16Case {
    const char* label;
    bool littleEndian;
    bool byteOrderMark;
};

class MaskUtf16SettingsFileTest : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(MaskUtf16SettingsFileTest, StaysUtf16InItsByteOrder)
{
    const Utf16Case& c = GetParam();
    const std::string plain = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<sorvan><x>\xC3\xA4\xF0\x9F\x93\xA7</x>"
                              "<SMTPServer Pass=\"c210cA==\"/><accounts><a><pwd>a29udG8=</pwd></a></accounts></sorvan>";
    const std::string masked = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<sorvan><x>\xC3\xA4\xF0\x9F\x93\xA7</x>"
                               "<SMTPServer Pass=\"***\"/><accounts><a><pwd>***</pwd></a></accounts></sorvan>";
    auto result = MaskSettingsFile(Utf16(plain, c.littleEndian, c.byteOrderMark));
    ASSERT_TRUE(result.Ok()) << result.Error().text;
    EXPECT_EQ(result.Value().bytes, Utf16(masked, c.littleEndian, c.byteOrderMark));
    EXPECT_TRUE(Holds(result.Value().secrets.passwords, "smtp"));
    EXPECT_TRUE(Holds(result.Value().secrets.passwords, "konto"));
}

INSTANTIATE_TEST_SUITE_P(Orders, MaskUtf16SettingsFileTest,
                         ::testing::Values(Utf16Case{"LittleEndianWithMark", true, true},
                                           Utf16Case{"BigEndianWithMark", false, true},
                                           Utf16Case{"LittleEndianWithoutMark", true, false}),
                         testsupport::ByLabel());

// Fault guarded: the text mask of a backup after an unbalanced quote lost its quote pairing and
// sent `Pass="…"` of the line after it in the clear. Such a file is not sent at all.
TEST(MaskSettingsFileTest, AFileThatDoesNotParseIsRefusedWithLineAndColumn)
{
    const std::string broken = "<sorvan>\n<SMTPServer Name=\"main Host=\"smtp.example.test\"\n"
                               "  Pass=\"b2xkLXNtdHA=\"/>\n</sorvan>\n";
    auto masked = MaskSettingsFile(broken);
    ASSERT_FALSE(masked.Ok());
    EXPECT_NE(masked.Error().text.find("Line : 2; Char : "), std::string::npos) << masked.Error().text;
    EXPECT_EQ(masked.Error().text.find("b2xkLXNtdHA"), std::string::npos) << masked.Error().text;
}

struct ScanCase {
    const char* label;
    std::string text;
    std::vector<std::string> passwords;  // among those found
    std::vector<std::string> feedLinks = {};
};

class ScanPasswordValuesTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanPasswordValuesTest, FindsTheValuesWhateverTheQuoting)
{
    const ScanCase& c = GetParam();
    const support::FoundSecrets found = ScanPasswordValues(c.text);
    for (const std::string& password : c.passwords)
        EXPECT_TRUE(Holds(found.passwords, password)) << password;
    EXPECT_EQ(found.feedLinks, c.feedLinks);
}

const ScanCase kScanCases[] = {
    // The quote before Host is missing: a parser reads Pass's value as a name.
    {"UnbalancedQuoteBefore", "<SMTPServer Name=\"main Host=\"x\" Pass=\"b2xkLXNtdHA=\"/>", {"old-smtp"}},
    {"ClosingQuoteMissing", "<SMTPServer Pass=\"b2xkLXNtdHA= User=\"anna\"/>", {"old-smtp"}},
    {"SingleQuotesAndBlanks", "<S Pass = 'c2VjcmV0' />", {"secret"}},
    {"Unquoted", "<S Pass=c2VjcmV0/><T pwd=a29udG8 x=1>", {"secret", "konto"}},
    {"ElementOfAnUnclosedFile", "<sorvan><accounts><a><pwd>a29udG8tMTc=</pwd><uid>anna", {"konto-17"}},
    {"ElementWithoutItsEndTag", "<a><pwd>c2VjcmV0<uid>anna</uid>", {"secret"}},
    {"CdataAndReferences", "<pwd><![CDATA[s<e>cret]]></pwd><TaskPassword>a&amp;b</TaskPassword>", {"s<e>cret", "a&b"}},
    {"LegacyScrambledSmtppass", "<UseSMTPAuth smtppass=\"STORED\" on=\"true\"", {CUtility::UnscrambleText("STORED")}},
    {"PlainVersion8DatabasePassword", "<SqlServerPassword>plain sql pw</SqlServerPassword", {"plain sql pw"}},
    {"FeedLinkOfABrokenList", "<RSSLinks><Link>https://reader:feed-Secret-8@feeds.example.test/x?token=Tk9</Link",
     {},
     {"https://reader:feed-Secret-8@feeds.example.test/x?token=Tk9"}},
    {"Utf16File", Utf16("<S Pass=\"c2VjcmV0\" <pwd>a29udG8=</pwd>", true, true), {"secret", "konto"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScanPasswordValuesTest, ::testing::ValuesIn(kScanCases), testsupport::ByLabel());

// A login's shapes (AUTH PLAIN, Basic) carry its user name: each password comes with the user
// names of its record, whichever side of it they are written on, parsed or scanned.
struct LoginCase {
    const char* label;
    std::string xml;
    std::string password;
    std::vector<std::string> users;
};

const LoginCase kLoginCases[] = {
    {"ServerUserBeforePass", "<r><SMTPServer Name=\"a\" User=\"relay\" Pass=\"c210cA==\"/></r>", "smtp", {"relay"}},
    {"AccountUidAfterPwd",
     "<r><accounts><a><pwd>a29udG8=</pwd><uid>anna</uid></a><b><uid>bert</uid><pwd>b3RoZXI=</pwd></b></accounts></r>",
     "konto", {"anna"}},
    {"BetweenTwoRecords",
     "<r><SMTPServer User=\"first\"/><SMTPServer Pass=\"c210cA==\" User=\"second\"/></r>", "smtp",
     {"first", "second"}},
    {"LegacySmtpUser", "<sorvan><UseSMTPAuth smtpuser=\"relay\" smtppass=\"cGxhaW4=\"/></sorvan>", "plain", {"relay"}},
    {"DatabaseAndTaskUsers",
     "<r><DataBase><SqlServerUser>sa</SqlServerUser><SqlServerPassword>c3Fs</SqlServerPassword></DataBase></r>", "sql",
     {"sa"}},
};

class LoginUsersTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginUsersTest, PasswordsComeWithTheUserNamesBesideThem)
{
    const LoginCase& c = GetParam();
    auto masked = MaskSettingsFile(c.xml);
    ASSERT_TRUE(masked.Ok()) << masked.Error().text;
    EXPECT_EQ(UsersOf(masked.Value().secrets, c.password), c.users);
    EXPECT_EQ(UsersOf(ScanPasswordValues(c.xml), c.password), c.users);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginUsersTest, ::testing::ValuesIn(kLoginCases), testsupport::ByLabel());

TEST(ScanPasswordValuesTest, NamesThatAreNoPasswordFieldsGiveNothing)
{
    const support::FoundSecrets found =
        ScanPasswordValues("<Passage pwdHint=\"x\">Pass word</Passage></pwd><S User=\"anna\"/>");
    EXPECT_TRUE(found.passwords.empty());
    EXPECT_TRUE(found.feedLinks.empty());
}

}  // namespace
