// URL passwords found and hidden anywhere in a text: log lines, XML attributes, several URLs.
#include "util/UrlPassword.h"

#include <gtest/gtest.h>

#include <optional>

#include "testsupport/ParamLabel.h"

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
    {"AtInThePathOnly", "https://h:443/rss?mail=a@b.test", "https://h:443/rss?mail=a@b.test", {}},
    {"EmptyPassword", "http://user:@h/", "http://user:***@h/", {}},
    {"NoUrl", "PASS *** and a@b:c", "PASS *** and a@b:c", {}},
    {"CutOffAtTheEnd", "see http://u:pw@", "see http://u:***@", {"pw"}},
    // Fault guarded: an apostrophe, legal in a user part, ended the URL and left the password shown.
    {"ApostropheInUserName", "https://o'brien:s3cret@host/", "https://o'brien:***@host/", {"s3cret"}},
    {"SubDelimitersInPassword", "https://u:a!$&'()*+,;=b@h/", "https://u:***@h/", {"a!$&'()*+,;=b"}},
    {"SingleQuotedAttribute", "<a Link='https://u:pw@h/x'/>", "<a Link='https://u:***@h/x'/>", {"pw"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, UrlPasswordTest, ::testing::ValuesIn(kUrlCases), testsupport::ByLabel());

// One whole link as the configuration holds it: also without its scheme, and with a '/' its
// encoding left in the password (the support report masks what this finds).
TEST(LinkPassword, IsTheLoginsPartAfterItsFirstColon)
{
    const struct {
        const char* link;
        std::optional<std::string> password;
    } cases[] = {
        {"https://reader:s3cret@feeds.example.test/rss", "s3cret"},
        {"reader:s3cret@feeds.example.test/rss", "s3cret"},
        {"https://u:p/ss@h/x", "p/ss"},
        {"https://h:443/rss?mail=a@b.test", std::nullopt},
        {"https://user@h/rss", std::nullopt},
        {"http://user:@h/", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::LinkPassword(c.link), c.password) << c.link;
}

}  // namespace
