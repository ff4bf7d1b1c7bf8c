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
};

class UrlPasswordTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlPasswordTest, HidesOnlyThePasswordsOfUserParts)
{
    EXPECT_EQ(util::MaskUrlPasswords(GetParam().text), GetParam().masked);
}

const UrlCase kUrlCases[] = {
    {"LogLine", "10:00 Update RSS Feed for a@b.test : https://reader:s3cret@feeds.example.test/rss done",
     "10:00 Update RSS Feed for a@b.test : https://reader:***@feeds.example.test/rss done"},
    {"XmlAttributeWithEntities", "<RSSLinks Link=\"http://reader:p&amp;w@feeds.example.test/x\" Destination=\"a@b\"/>",
     "<RSSLinks Link=\"http://reader:***@feeds.example.test/x\" Destination=\"a@b\"/>"},
    {"TwoUrlsOnALine", "ftp://u:one@h1 and http://v:two@h2:8080?x=y", "ftp://u:***@h1 and http://v:***@h2:8080?x=y"},
    {"PercentEncodedAt", "http://user:p%40ss@h/", "http://user:***@h/"},
    // A login without ':' is a token in place of user and password.
    {"LoginWithoutColon", "https://Tk9user@h/rss", "https://***@h/rss"},
    {"AtInTheQueryOnly", "https://h.test:443/rss?mail=a@b.test", "https://h.test:443/rss?mail=a@b.test"},
    // A single-label name, a port and an '@' behind it read as a login whose password begins
    // with digits.
    {"SingleLabelNamePortAndAtInTheQuery", "https://h:443/rss?mail=a@b.test", "https://h:***@b.test"},
    {"EmptyPassword", "http://user:@h/", "http://user:***@h/"},
    {"NoUrl", "PASS *** and a@b:c", "PASS *** and a@b:c"},
    // A link without its host is refused: nothing of its login shows.
    {"CutOffAtTheEnd", "see http://u:pw@", "see http://***@"},
    // Fault guarded: an apostrophe, legal in a user part, ended the URL and left the password shown.
    {"ApostropheInUserName", "https://o'brien:s3cret@host/", "https://o'brien:***@host/"},
    {"SubDelimitersInPassword", "https://u:a!$&'()*+,;=b@h/", "https://u:***@h/"},
    {"SingleQuotedAttribute", "<a Link='https://u:pw@h/x'/>", "<a Link='https://u:***@h/x'/>"},
    {"XmlEscapedQuery", "<Link>http://h/f?a=1&amp;pass=X&amp;b=2</Link>", "<Link>http://h/f?a=1&amp;pass=***&amp;b=2</Link>"},
};
INSTANTIATE_TEST_SUITE_P(Cases, UrlPasswordTest, ::testing::ValuesIn(kUrlCases), testsupport::ByLabel());

// One table of link forms, each through the mask of one whole link (as the feed code shows a
// link) and standing in a text through the mask every outgoing text passes: one reading for
// both, the host shown the one the download library reaches.
// Fault guarded: a password holding a blank, '?', '#', '/' or '@', a password parameter of the
// query, and a login whose user name is an address stood in the clear; an '@' in the path
// showed a host the library never reached.
struct LinkCase {
    const char* label;
    const char* link;
    const char* shown;
    std::vector<std::string> passwords;
    // How the link shows in a log line where that differs: the mask of outgoing texts hides a
    // "password" field's value before it reads the links.
    const char* shownInText = nullptr;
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
    const std::string masked = std::string("GET ") + (c.shownInText ? c.shownInText : c.shown) + ": failed";
    EXPECT_EQ(util::MaskPasswordValues(line), masked);
    EXPECT_EQ(util::MaskPasswordValues(masked), masked) << "a text masked before stays as it is";
}

const LinkCase kLinkCases[] = {
    // Links the download library refuses have nothing true to show up to their last '@'.
    {"BlankInPassword", "http://u:Space Pw@host/f", "http://***@host/f", {"Space Pw"}},
    {"QuestionMarkInPassword", "http://u:Qmark?Pw@host/f", "http://***@host/f", {"Qmark?Pw"}},
    {"HashInPassword", "http://u:Hash#Pw@host/f", "http://***@host/f", {"Hash#Pw"}},
    {"SlashInPassword", "http://reader:pa/ss5@host/f", "http://***@host/f", {"pa/ss5"}},
    {"AtInPassword", "http://u:p@ss@host/f", "http://***@host/f", {"p@ss"}},
    {"AddressAsUserAndQuestionMarkInPassword", "http://john@corp.example:Spring?Kx5@host/f", "http://***@host/f",
     {"Spring?Kx5"}},
    {"AddressAsUserAndSlashInPassword", "http://ann@corp.example:Sum/mer1@host/f", "http://***@host/f", {"Sum/mer1"}},
    {"AddressAsUserAndHashInPassword", "http://bob@corp.example:Hash#Pw2@host/f", "http://***@host/f", {"Hash#Pw2"}},
    {"SlashInPasswordAndAtInQuery", "http://u:a/b@host/f?mail=a@b.test&Pwd=Q", "http://***@b.test&Pwd=***",
     {"a/b@host/f?mail=a", "Q"}},
    {"AtSlashAndHashInPassword", "http://u:a/b@c#d@host/f", "http://***@host/f", {"a/b@c#d"}},
    {"QuestionMarkInPasswordAndQuery", "http://u:Qmark?Pw@host/f?pwd=Q", "http://***@host/f?pwd=***",
     {"Qmark?Pw", "Q"}},
    // Fault guarded: the library refuses a bracketed host that is no IPv6 address (here hex
    // digits and colons that make none) and a scheme longer than 40 characters (it then reads
    // no scheme); such links showed their user name, and the first also part of its password.
    {"BracketedHostThatIsNoIpv6Address", "https://bob:p@[2001:db8::1::1]/secret@host/rss", "https://***@host/rss",
     {"p@[2001:db8::1::1]/secret"}},
    {"SchemeOf41Characters", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa://alice:pw@host/rss",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa://***@host/rss", {"pw"}},
    // Password parameters of the query: whole names, any case, the value whatever it holds.
    {"QueryPassword", "http://host/f?user=u&password=X", "http://host/f?user=u&password=***", {"X"}},
    {"QueryPwd", "http://host/f?pwd=X", "http://host/f?pwd=***", {"X"}},
    {"QueryPass", "http://host/f?a=1&pass=X", "http://host/f?a=1&pass=***", {"X"}},
    {"QueryNamesWholeAnyCaseNotInTheFragment", "http://host/f?PASSWORD=X&passwords=Y&xpass=Z#pass=W",
     "http://host/f?PASSWORD=***&passwords=Y&xpass=Z#pass=W", {"X"}},
    {"QueryPasswordHoldingAt", "http://corp.example/f?user=bob&password=Sec@ret9&x=1",
     "http://corp.example/f?user=bob&password=***&x=1", {"Sec@ret9"}},
    // A single-label host, a port and an '@' behind may be a login (below): the query's password
    // is masked as well.
    {"QueryPasswordHoldingAtBehindASingleLabelHost", "http://intranet:8080/feed?user=bob&password=Sec@ret9&x=1",
     "http://intranet:***&x=1", {"8080/feed?user=bob&password=Sec", "Sec@ret9"},
     "http://intranet:8080/feed?user=bob&password=***&x=1"},
    // The host the library reaches.
    {"AtInPath", "http://reader:pw@127.0.0.1:8080/~team@example/rss.xml",
     "http://reader:***@127.0.0.1:8080/~team@example/rss.xml", {"pw"}},
    {"AtInPathBehindIpv6Host", "http://[::1]:8080/~team@example/rss.xml", "http://[::1]:8080/~team@example/rss.xml",
     {}},
    {"AtInQueryWithoutPort", "https://h/rss?mail=a@b.test", "https://h/rss?mail=a@b.test", {}},
    {"AtInQueryWithoutLogin", "http://127.0.0.1:8080/f?email=john@corp.example",
     "http://127.0.0.1:8080/f?email=john@corp.example", {}},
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
    // Fault guarded: a login without ':' (a token the feed takes for user and password) and a
    // token parameter of the query showed in every line.
    {"LoginWithoutColon", "https://Tk9a%2Bb@h/rss", "https://***@h/rss", {"Tk9a%2Bb"}},
    {"EmptyLogin", "https://@h/rss", "https://@h/rss", {}},
    {"QueryTokens",
     "http://host/f?Token=A&key=B&apikey=C&API_KEY=D&access_token=E&Secret=F&feed_token=G&private_token=H&keys=I&"
     "tokens=J",
     "http://host/f?Token=***&key=***&apikey=***&API_KEY=***&access_token=***&Secret=***&feed_token=***&"
     "private_token=***&keys=I&tokens=J",
     {"A", "B", "C", "D", "E", "F", "G", "H"}},
    {"EmptyPassword", "http://user:@h/", "http://user:***@h/", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, LinkForm, ::testing::ValuesIn(kLinkCases), testsupport::ByLabel());

TEST(PercentDecoded, DecodesEveryEscapeOfTwoHexDigitsAndLeavesAnyOtherPercent)
{
    EXPECT_EQ(util::PercentDecoded("p%40ss%3aw%2F%zz%4%"), "p@ss:w/%zz%4%");
    EXPECT_EQ(util::PercentDecoded("%e2%80%9e"), "\xe2\x80\x9e");
    EXPECT_EQ(util::PercentDecoded(""), "");
}

}  // namespace
