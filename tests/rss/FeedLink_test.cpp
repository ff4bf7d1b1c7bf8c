// How a feed's link shows in the lines of the RSS step, and which of its secrets a text quoted
// from outside (a reason phrase, an error text) has masked, in the shapes of the table of
// secret shapes.
#include "rss/FeedLink.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

namespace {

TEST(FeedLinkShown, HidesThePasswordOfTheUserPartAndTokens)
{
    struct Case {
        const char* link;
        const char* shown;
    } cases[] = {
        {"https://user:secret@feeds.example.test/rss", "https://user:***@feeds.example.test/rss"},
        {"http://user:p%40ss@feeds.example.test:8080/a?b=c", "http://user:***@feeds.example.test:8080/a?b=c"},
        // A login without ':' is a token standing for user and password.
        {"https://Tk9secret@feeds.example.test/rss", "https://***@feeds.example.test/rss"},
        {"https://feeds.example.test/rss?feed_token=Tk9&a=b", "https://feeds.example.test/rss?feed_token=***&a=b"},
        {"https://feeds.example.test/rss?mail=a@b.test", "https://feeds.example.test/rss?mail=a@b.test"},
        {"https://feeds.example.test:443/rss", "https://feeds.example.test:443/rss"},
        // libcurl takes a link without its scheme as http, and names one it cannot parse whole.
        {"reader:secret@feeds.example.test/rss", "reader:***@feeds.example.test/rss"},
        {"reader:pw@feeds.example.test/rss?next=http://x", "reader:***@feeds.example.test/rss?next=http://x"},
        {"https://user:p/ss@feeds.example.test/rss", "https://***@feeds.example.test/rss"},
        {"not a link", "not a link"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedLinkShown(c.link), c.shown) << c.link;
}

struct QuotedCase {
    const char* label;
    const char* link;
    const char* quoted;  // a text a server or a library gave back
    const char* masked;
};

class FeedLinkSecretsTest : public ::testing::TestWithParam<QuotedCase> {};

// Fault guarded: a 401 whose reason phrase quoted the login the client sent, plainly or as its
// Basic credentials, showed it on standard error and in the RSS log.
TEST_P(FeedLinkSecretsTest, MaskEveryFormOfTheLinksSecretsInAQuotedText)
{
    const QuotedCase& c = GetParam();
    EXPECT_EQ(FeedLinkSecrets(c.link).Mask(c.quoted), c.masked);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FeedLinkSecretsTest,
    ::testing::Values(
        // "bob:Qx7vLp2wZr" is Ym9iOlF4N3ZMcDJ3WnI= in Base64.
        QuotedCase{"PasswordPlainly", "https://bob:Qx7vLp2wZr@h/f", "Unauthorized for bob:Qx7vLp2wZr",
                   "Unauthorized for bob:***"},
        QuotedCase{"BasicCredentials", "https://bob:Qx7vLp2wZr@h/f", "got Basic Ym9iOlF4N3ZMcDJ3WnI=, refused",
                   "got Basic ***, refused"},
        QuotedCase{"BasicCredentialsWithoutPadding", "https://bob:Qx7vLp2wZr@h/f", "got Ym9iOlF4N3ZMcDJ3WnI.",
                   "got ***."},
        // The password as written and as sent (decoded): "p@ss:w".
        QuotedCase{"PasswordDecodedAndAsWritten", "https://bob:p%40ss%3Aw@h/f", "p@ss:w or p%40ss%3Aw",
                   "*** or ***"},
        // "bob:" is Ym9iOg==: it tells only the user, and goes all the same.
        QuotedCase{"EmptyPassword", "https://bob:@h/f", "bob sent Ym9iOg==", "bob sent ***"},
        // "Tk9secret:" is VGs5c2VjcmV0Og==.
        QuotedCase{"LoginWithoutColon", "https://Tk9secret@h/f", "Tk9secret sent VGs5c2VjcmV0Og==", "*** sent ***"},
        QuotedCase{"TokenParameter", "https://h/f?a=1&token=Tk%2B9", "bad token Tk+9 (Tk%2B9)", "bad token *** (***)"},
        // Fault guarded: a 401 page quoting the query as a web framework decodes it showed the
        // token on standard error and in the RSS log.
        QuotedCase{"TokenAsAWebFrameworkQuotesIt", "https://h/feed?Token=PLUS+sign+tok",
                   "Token=PLUS sign tok, PLUS%20sign%20tok, PLUS&#43;sign&#x2B;tok, PLUS&plus;sign&plus;tok",
                   "Token=***, ***, ***, ***"},
        QuotedCase{"NoSecret", "https://h/f", "Not Found", "Not Found"}),
    testsupport::ByLabel());

}  // namespace
