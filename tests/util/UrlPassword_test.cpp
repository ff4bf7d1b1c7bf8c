// Link passwords found and hidden anywhere in a text (log lines, XML attributes, several
// links) and in one whole link.
#include "util/UrlPassword.h"

#include <gtest/gtest.h>

#include <string_view>

#include "testsupport/ParamLabel.h"
#include "util/PasswordValues.h"

namespace {

struct UrlCase {
    const char* label;
    const char* text;
    const char* masked;
    std::vector<std::string> passwords;
};

class UrlPasswordTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlPasswordTest, HidesOnlyThePasswordsOfUserParts)
{
    EXPECT_EQ(util::MaskUrlPasswords(GetParam().text), GetParam().masked);
    EXPECT_EQ(util::UrlPasswords(GetParam().text), GetParam().passwords);
}

const UrlCase kUrlCases[] = {
    {"LogLine", "10:00 Update RSS Feed for a@b.test : https://reader:s3cret@feeds.example.test/rss done",
     "10:00 Update RSS Feed for a@b.test : https://reader:***@feeds.example.test/rss done", {"s3cret"}},
    {"XmlAttributeWithEntities", "<RSSLinks Link=\"http://reader:p&amp;w@feeds.example.test/x\" Destination=\"a@b\"/>",
     "<RSSLinks Link=\"http://reader:***@feeds.example.test/x\" Destination=\"a@b\"/>", {"p&amp;w"}},
    {"TwoUrlsOnALine", "ftp://u:one@h1 and http://v:two@h2:8080?x=y", "ftp://u:***@h1 and http://v:***@h2:8080?x=y",
     {"one", "two"}},
    {"PercentEncodedAt", "http://user:p%40ss@h/", "http://user:***@h/", {"p%40ss"}},
    {"UserWithoutPassword", "https://user@h/rss", "https://user@h/rss", {}},
    {"AtInTheQueryOnly", "https://h.test:443/rss?mail=a@b.test", "https://h.test:443/rss?mail=a@b.test", {}},
    // A single-label name, a port and an '@' behind it read as a login whose password begins
    // with digits.
    {"SingleLabelNamePortAndAtInTheQuery", "https://h:443/rss?mail=a@b.test", "https://h:***@b.test",
     {"443/rss?mail=a"}},
    {"EmptyPassword", "http://user:@h/", "http://user:***@h/", {}},
    {"NoUrl", "PASS *** and a@b:c", "PASS *** and a@b:c", {}},
    {"CutOffAtTheEnd", "see http://u:pw@", "see http://u:***@", {"pw"}},
    // Fault guarded: an apostrophe, legal in a user part, ended the URL and left the password shown.
    {"ApostropheInUserName", "https://o'brien:s3cret@host/", "https://o'brien:***@host/", {"s3cret"}},
    {"SubDelimitersInPassword", "https://u:a!$&'()*+,;=b@h/", "https://u:***@h/", {"a!$&'()*+,;=b"}},
    {"SingleQuotedAttribute", "<a Link='https://u:pw@h/x'/>", "<a Link='https://u:***@h/x'/>", {"pw"}},
    {"XmlEscapedQuery", "<Link>http://h/f?a=1&amp;pass=X&amp;b=2</Link>", "<Link>http://h/f?a=1&amp;pass=***&amp;b=2</Link>",
     {"X"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, UrlPasswordTest, ::testing::ValuesIn(kUrlCases), testsupport::ByLabel());

// One table of link forms, each through the mask of one whole link (as the feed code shows a
// link) and standing in a text through the mask every outgoing text passes: one reading for
// both, only the passwords replaced, the host shown the one the download library reaches.
// Fault guarded: a password holding a blank, '?', '#' or '/', and a password parameter of the
// query, stood in the clear; an '@' in the path showed a host the library never reached.
struct LinkCase {
    const char* label;
    const char* link;
    const char* shown;
    std::vector<std::string> passwords;
};

class LinkForm : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkForm, ShowsItsLinkWithEveryPasswordMaskedWhateverItHolds)
{
    const LinkCase& c = GetParam();
    EXPECT_EQ(util::MaskLinkPasswords(c.link), c.shown);
    EXPECT_EQ(util::LinkPasswords(c.link), c.passwords);
    // In a text only "scheme://" makes a link known as one.
    if (std::string_view(c.link).find("://") == std::string_view::npos)
        return;
    const std::string line = std::string("GET ") + c.link + ": failed";
    const std::string masked = std::string("GET ") + c.shown + ": failed";
    EXPECT_EQ(util::MaskPasswordValues(line), masked);
    EXPECT_EQ(util::MaskPasswordValues(masked), masked) << "a text masked before stays as it is";
}

const LinkCase kLinkCases[] = {
    // Links the download library refuses.
    {"BlankInPassword", "http://u:Space Pw@host/f", "http://u:***@host/f", {"Space Pw"}},
    {"QuestionMarkInPassword", "http://u:Qmark?Pw@host/f", "http://u:***@host/f", {"Qmark?Pw"}},
    {"HashInPassword", "http://u:Hash#Pw@host/f", "http://u:***@host/f", {"Hash#Pw"}},
    {"SlashInPassword", "http://reader:pa/ss5@host/f", "http://reader:***@host/f", {"pa/ss5"}},
    // No host is reached: the login is read to the last '@', whatever the password holds.
    {"SlashInPasswordAndAtInQuery", "http://u:a/b@host/f?mail=a@b.test&Pwd=Q", "http://u:***@b.test&Pwd=***",
     {"a/b@host/f?mail=a", "Q"}},
    {"AtSlashAndHashInPassword", "http://u:a/b@c#d@host/f", "http://u:***@host/f", {"a/b@c#d"}},
    {"QuestionMarkInPasswordAndQuery", "http://u:Qmark?Pw@host/f?pwd=Q", "http://u:***@host/f?pwd=***",
     {"Qmark?Pw", "Q"}},
    // Password parameters of the query: whole names, any case.
    {"QueryPassword", "http://host/f?user=u&password=X", "http://host/f?user=u&password=***", {"X"}},
    {"QueryPwd", "http://host/f?pwd=X", "http://host/f?pwd=***", {"X"}},
    {"QueryPass", "http://host/f?a=1&pass=X", "http://host/f?a=1&pass=***", {"X"}},
    {"QueryNamesWholeAnyCaseNotInTheFragment", "http://host/f?PASSWORD=X&passwords=Y&xpass=Z#pass=W",
     "http://host/f?PASSWORD=***&passwords=Y&xpass=Z#pass=W", {"X"}},
    // The host the library reaches.
    {"AtInPath", "http://reader:pw@127.0.0.1:8080/~team@example/rss.xml",
     "http://reader:***@127.0.0.1:8080/~team@example/rss.xml", {"pw"}},
    {"AtInPathBehindIpv6Host", "http://[::1]:8080/~team@example/rss.xml", "http://[::1]:8080/~team@example/rss.xml",
     {}},
    {"AtInPassword", "http://u:p@ss@host/f", "http://u:***@host/f", {"p@ss"}},
    {"AtInQueryWithoutPort", "https://h/rss?mail=a@b.test", "https://h/rss?mail=a@b.test", {}},
    {"AtInPathWithoutLogin", "http://127.0.0.1:8080/~team@example/rss.xml",
     "http://127.0.0.1:8080/~team@example/rss.xml", {}},
    {"AtInPathBehindLocalhost", "http://localhost:8080/~team@example/rss.xml",
     "http://localhost:8080/~team@example/rss.xml", {}},
    // A password that begins with digits or nothing reads as a port: with an '@' behind and a
    // name that is no host name, it is masked (a single-label host shows less, no password shows).
    {"DigitsThenSlashInPassword", "http://u:2024/Summer@host/f", "http://u:***@host/f", {"2024/Summer"}},
    {"HashFirstInPassword", "http://u:#Secret@host/f", "http://u:***@host/f", {"#Secret"}},
    {"QuestionMarkFirstInPassword", "http://u:?Secret@host/f", "http://u:***@host/f", {"?Secret"}},
    {"SlashFirstInPassword", "http://u:/Secret@host/f", "http://u:***@host/f", {"/Secret"}},
    {"EmptyPortOfADottedName", "http://john.doe:#Secret@host/f", "http://john.doe:***@host/f", {"#Secret"}},
    {"PlainLogin", "https://reader:s3cret@feeds.example.test/rss", "https://reader:***@feeds.example.test/rss",
     {"s3cret"}},
    // How the library takes a scheme: none, or one to three slashes.
    {"LoginWithoutScheme", "reader:s3cret@feeds.example.test/rss", "reader:***@feeds.example.test/rss", {"s3cret"}},
    {"OneSlash", "http:/reader:pw@host/f", "http:/reader:***@host/f", {"pw"}},
    {"ThreeSlashes", "http:///reader:pw@host/f", "http:///reader:***@host/f", {"pw"}},
    {"UserWithoutPassword", "https://user@h/rss", "https://user@h/rss", {}},
    {"EmptyPassword", "http://user:@h/", "http://user:***@h/", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, LinkForm, ::testing::ValuesIn(kLinkCases), testsupport::ByLabel());

}  // namespace
