#include "util/FindTextNoCase.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t npos = std::string_view::npos;

TEST(FindTextNoCase, SearchTable)
{
    struct Case { const char* needle; const char* haystack; size_t position; };
    const Case cases[] = {
        {"content-type", "X: 1\r\nContent-Type: text/plain", 6},
        {"CONTENT", "content", 0},
        {"", "abc", 0},
        {"", "", 0},
        {"abcd", "abc", npos},
        {"xyz", "abc", npos},
        {"\xC3\xA9", "caf\xC3\xA9", 3},
        {"\xC3\x89", "caf\xC3\xA9", npos},  // only ASCII letters ignore case
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextNoCase(c.needle, c.haystack), c.position) << c.needle << " in " << c.haystack;
}

TEST(SearchTextNoCase, EmptyHaystackFindsNothing)
{
    EXPECT_EQ(SearchTextNoCase("", ""), npos);
    EXPECT_EQ(SearchTextNoCase("abc", ""), 0u);
    EXPECT_EQ(SearchTextNoCase("aBc", "BC"), 1u);
}

TEST(FindWideTextNoCase, SearchTable)
{
    EXPECT_EQ(FindWideTextNoCase("+ok", "OK"), 1u);
    EXPECT_EQ(FindWideTextNoCase("+OK Hello", "hello"), 4u);
    EXPECT_EQ(FindWideTextNoCase("abc", ""), 0u);
    EXPECT_EQ(FindWideTextNoCase("", ""), npos);
    EXPECT_EQ(FindWideTextNoCase("", "a"), npos);
    EXPECT_EQ(FindWideTextNoCase("abababc", "ABC"), 4u);
    EXPECT_EQ(FindWideTextNoCase("abc", "abcd"), npos);
}

TEST(FindWideTextNoCase, ComparesWholeCharactersNotLowBytes)
{
    // U+0141 and U+0161 have the low bytes of 'A' and 'a'; U+00C4 and U+00E4 differ from each
    // other only in a bit that an ASCII case rule would fold.
    EXPECT_EQ(FindWideTextNoCase("\xC5\x81", "a"), npos);
    EXPECT_EQ(FindWideTextNoCase("x\xC5\xA1y", "xay"), npos);
    EXPECT_EQ(FindWideTextNoCase("\xC3\x84rger", "\xC3\xA4rger"), npos);
    EXPECT_EQ(FindWideTextNoCase("gro\xC3\x9F \xC3\x84rger", "\xC3\x84RGER"), 6u);
    // A match never starts inside a character.
    EXPECT_EQ(FindWideTextNoCase("\xC3\xA4\xC2\xA4", "\xC2\xA4"), 2u);
}

}  // namespace
