/*
 * Tests CUtility::RegexMatch, which reports whether a pattern matches the whole text and writes
 * problems to an optional log callback. The fixture collects each logged line. Tests then check
 * that valid patterns log nothing and that invalid or runaway patterns log once and return 0.
 */
#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

struct LogLine {
    int level;
    int kind;
    std::string text;
};

class RegexMatchTest : public ::testing::Test {
protected:
    int Match(std::string_view pattern, std::string_view text)
    {
        return CUtility::RegexMatch(pattern, text, [this](int level, int kind, std::string_view line) {
            m_log.push_back({level, kind, std::string(line)});
        });
    }
    std::vector<LogLine> m_log;
};

TEST_F(RegexMatchTest, WholeTextMustMatch)
{
    struct Case { const char* pattern; std::string text; int match; };
    // Matching is anchored at both ends, so 'a|abc' must try its second branch and '$' does not
    // accept a trailing line end. '.' takes a whole multi-byte character and crosses line ends
    // only with (?s).
    const Case cases[] = {
        {"abc", "abc", 1},
        {"abc", "xabcx", 0},
        {"b", "abc", 0},
        {".*b.*", "abc", 1},
        {"a|abc", "abc", 1},
        {"[0-9]{3}-\\d+", "123-45", 1},
        {"\\w+@\\w+\\.de", "info@example.de", 1},
        {"abc$", "abc\n", 0},
        {"^abc$", "abc", 1},
        {"(?i)ABC", "abc", 1},
        {"Gr\xC3\xBC.e", "Gr\xC3\xBC\xC3\x9F" "e", 1},
        {"\\u00e9t\\u00e9", "\xC3\xA9t\xC3\xA9", 1},
        {"", "", 1},
        {"", "a", 0},
        // The examples of the routing conditions' documentation: a sender value is the whole
        // From value, brackets included, and only the header holds line ends.
        {"(?i).*@example\\.org>?", "Anna <anna@Example.org>", 1},
        {"(?i).*@example\\.org>?", "anna@example.org", 1},
        {".*@example\\.org", "Anna <anna@example.org>", 0},
        {"(?i)viagra", "Buy VIAGRA now", 0},
        {"(?i).*viagra.*", "Buy VIAGRA now", 1},
        {"(?i).*viagra.*", "Subject: hello\r\nX-Note: Buy VIAGRA\r\n", 0},
        {"(?is).*viagra.*", "Subject: hello\r\nX-Note: Buy VIAGRA\r\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    EXPECT_TRUE(m_log.empty());
}

TEST_F(RegexMatchTest, InvalidPatternLogsAndDoesNotMatch)
{
    EXPECT_EQ(Match("([a-z", "abc"), 0);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].level, 1);
    EXPECT_EQ(m_log[0].kind, 8);
    EXPECT_EQ(m_log[0].text, "invalid Regular Expression :([a-z");
}

TEST_F(RegexMatchTest, CatastrophicPatternHitsTheLimitInsteadOfHanging)
{
    // The final '!' makes every match fail, so nested repeats over 64 letters backtrack until the
    // limit; each pattern logs one line naming it.
    const std::string text = std::string(64, 'a') + "!";
    EXPECT_EQ(Match("(a+)+", text), 0);
    EXPECT_EQ(Match("(a|aa)*c?", text), 0);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[0].text.find("(a+)+"), std::string::npos);
}

TEST_F(RegexMatchTest, DeepRecursionHitsTheLimitInsteadOfOverflowingTheStack)
{
    // std::regex overflows the stack on this; PCRE2 stops at its depth limit.
    EXPECT_EQ(Match("(a|b)*c", std::string(200000, 'a') + "c"), 0);
    EXPECT_EQ(m_log.size(), 1u);
    // A simple repeat of a long text is no deep recursion and still matches.
    EXPECT_EQ(Match("a*", std::string(200000, 'a')), 1);
}

TEST_F(RegexMatchTest, NonUtf8TextIsReadAsWindows1252)
{
    // The byte 0xE9 in the text is read as Windows-1252 and matched as the pattern's UTF-8
    // character.
    EXPECT_EQ(Match("caf\xC3\xA9", "caf\xE9"), 1);
}

TEST(RegexMatch, WorksWithoutALogWriter)
{
    // The log callback may be left out; an invalid pattern then just returns 0.
    EXPECT_EQ(CUtility::RegexMatch("(", "x"), 0);
    EXPECT_EQ(CUtility::RegexMatch("x", "x"), 1);
}

}  // namespace
