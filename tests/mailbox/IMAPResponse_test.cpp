/*
 * Checks the IMAP response helpers against fixed cases. It covers FETCH items read into a
 * name-to-value map, EXISTS counts, the UIDVALIDITY response code, literal sizes announced at a
 * line's end, quoting of strings, UID syntax and date-time text turned into a UTC moment. Each
 * IMAPResponse is built from a tag, the text after the tag and a list of literal bodies.
 */
#include "mailbox/IMAPResponse.h"

#include <gtest/gtest.h>

TEST(IMAPResponse, FetchItemsOfTheShapesServersSend)
{
    struct Case {
        const char* label;
        IMAPResponse response;
        std::map<std::string, std::string> items;
    };
    // Item names come back in upper case, and a lower-case "fetch" or "uid" still matches.
    // Parenthesised values stay as raw text, and quoted strings lose their quotes and backslash
    // escapes. NIL becomes an empty string. Each {n} marker uses up the next literal in order: the
    // ENVELOPE list keeps its {2} as text but consumes "xy", so RFC822 gets "abc".
    const Case cases[] = {
        {"numbers", {"*", "1 FETCH (UID 17 RFC822.SIZE 2048)", {}}, {{"UID", "17"}, {"RFC822.SIZE", "2048"}}},
        {"lower case and flags", {"*", "3 fetch (flags (\\Seen \\Deleted) uid 5)", {}},
         {{"FLAGS", "(\\Seen \\Deleted)"}, {"UID", "5"}}},
        {"literal", {"*", "2 FETCH (UID 9 RFC822 {5})", {"a)b\r\n"}}, {{"UID", "9"}, {"RFC822", "a)b\r\n"}}},
        {"quoted and NIL", {"*", "2 FETCH (RFC822.HEADER \"x \\\"y\\\"\" UID 3 X NIL)", {}},
         {{"RFC822.HEADER", "x \"y\""}, {"UID", "3"}, {"X", ""}}},
        {"literal after a list with a literal", {"*", "4 FETCH (ENVELOPE (\"a\" {2}) UID 4 RFC822 {3})", {"xy", "abc"}},
         {{"ENVELOPE", "(\"a\" {2})"}, {"UID", "4"}, {"RFC822", "abc"}}},
    };
    // Each case is copied, so TakeFetchItems works on a mutable response while the const table
    // stays as it is.
    for (Case c : cases) {
        SCOPED_TRACE(c.label);
        std::map<std::string, std::string> items;
        // ASSERT_TRUE returns from the whole test body, so the first response that is not read as
        // FETCH ends every later case too.
        ASSERT_TRUE(c.response.TakeFetchItems(items));
        EXPECT_EQ(items, c.items);
    }
}

TEST(IMAPResponse, OtherResponsesAreNoFetch)
{
    std::map<std::string, std::string> items;
    // An untagged EXISTS is not FETCH, but IsExists still reads its leading number, 3.
    IMAPResponse exists{"*", "3 EXISTS", {}};
    EXPECT_FALSE(exists.TakeFetchItems(items));
    int count = 0;
    EXPECT_TRUE(exists.IsExists(count));
    EXPECT_EQ(count, 3);
    // The same FETCH text under a command tag is refused; only "*" responses carry fetch items.
    IMAPResponse tagged{"a001", "1 FETCH (UID 1)", {}};
    EXPECT_FALSE(tagged.TakeFetchItems(items));
}

TEST(IMAPResponse, UidValidityOnlyFromItsUntaggedResponseCode)
{
    struct Case {
        IMAPResponse response;
        const char* value;  // nullptr: not a UIDVALIDITY
    } cases[] = {
        {{"*", "OK [UIDVALIDITY 3857529045] UIDs valid", {}}, "3857529045"},
        {{"*", "ok [uidvalidity 7]", {}}, "7"},
        {{"a002", "OK [UIDVALIDITY 7] done", {}}, nullptr},
        {{"*", "OK [UIDNEXT 4] predicted", {}}, nullptr},
        {{"*", "OK [UIDVALIDITY 0]", {}}, nullptr},
        {{"*", "OK [UIDVALIDITY 4294967296]", {}}, nullptr},
        {{"*", "OK [UIDVALIDITY 12", {}}, nullptr},
    };
    for (const Case& c : cases) {
        // The "unchanged" sentinel shows that a refused response leaves the output string as it
        // was. The value must be non-zero and fit 32 bits: 0 and 4294967296 are refused. An
        // unclosed bracket or a tagged line is refused too.
        std::string value = "unchanged";
        EXPECT_EQ(c.response.UidValidity(value), c.value != nullptr) << c.response.text;
        EXPECT_EQ(value, c.value ? c.value : "unchanged") << c.response.text;
    }
}

TEST(IMAPResponse, AnnouncedLiteralSizes)
{
    // The count comes from a brace group that ends the line, and a "+" before the closing brace is
    // allowed. Non-digits, an empty group, anything after the brace, or a count too large for the
    // result gives -1.
    EXPECT_EQ(AnnouncedLiteralSize("* 1 FETCH (RFC822 {123}"), 123);
    EXPECT_EQ(AnnouncedLiteralSize("* 1 FETCH (RFC822 {0}"), 0);
    EXPECT_EQ(AnnouncedLiteralSize("a001 LOGIN {12+}"), 12);
    EXPECT_EQ(AnnouncedLiteralSize("* OK {x}"), -1);
    EXPECT_EQ(AnnouncedLiteralSize("* OK {}"), -1);
    EXPECT_EQ(AnnouncedLiteralSize("* OK {12} "), -1);
    EXPECT_EQ(AnnouncedLiteralSize("* OK {99999999999999999999}"), -1);
}

TEST(IMAPResponse, QuotingEscapesOrRefusesForALiteral)
{
    std::string quoted;
    // Double quotes and backslashes get a backslash. Bytes above 127, CR or LF refuse quoting,
    // leaving the caller to send a literal.
    EXPECT_TRUE(QuoteIMAPString("a b\"c\\d", quoted));
    EXPECT_EQ(quoted, "\"a b\\\"c\\\\d\"");
    EXPECT_FALSE(QuoteIMAPString("Gr\xc3\xbc\xc3\x9f" "e", quoted));
    EXPECT_FALSE(QuoteIMAPString("a\r\nb", quoted));
}

TEST(IsIMAPUid, OnlyNonZeroThirtyTwoBitNumbers)
{
    // A UID is plain decimal from 1 to 4294967295, the largest 32-bit unsigned value. It has no
    // leading zero, sign, set or range syntax, and nothing after the digits.
    for (const char* good : {"1", "7", "4294967295"})
        EXPECT_TRUE(IsIMAPUid(good)) << good;
    for (const char* bad : {"", "0", "07", "1:*", "*", "7,9", "-1", "+1", "4294967296", "1 ", "1\r\n"})
        EXPECT_FALSE(IsIMAPUid(bad)) << bad;
}

TEST(ParseIMAPDateTime, TheMomentInUtcOrNothing)
{
    using std::chrono::hours;
    using std::chrono::seconds;
    using std::chrono::sys_days;
    using namespace std::chrono_literals;
    // The offset is subtracted to reach UTC: 02:44:25 at -0700 becomes 09:44:25, and 00:30 at
    // +0100 moves back to 23:30 of the day before. Second 60 rolls over: 23:59:60 at -1200 gives
    // noon of the next day. Other cases are refused: an invalid date, hour 24, an offset without
    // sign or with two digits, missing seconds, the other date style, and any moment before the
    // start of 1970 UTC.
    const struct {
        const char* text;
        std::optional<platform::TimePoint> moment;
    } cases[] = {
        {"17-Jul-1996 02:44:25 -0700", sys_days{1996y / 7 / 17} + hours(9) + 44min + 25s},
        {"01-jan-2020 00:30:00 +0100", sys_days{2019y / 12 / 31} + 23h + 30min},
        {" 7-Feb-2024 10:00:00 +0000", sys_days{2024y / 2 / 7} + 10h},
        {"7-Feb-2024 10:00:00 +0530", sys_days{2024y / 2 / 7} + 4h + 30min},
        {"29-Feb-2024 23:59:60 -1200", sys_days{2024y / 3 / 1} + 12h},
        {"", std::nullopt},
        {"29-Feb-2023 10:00:00 +0000", std::nullopt},
        {"17-Jux-1996 02:44:25 -0700", std::nullopt},
        {"17-Jul-1996 24:00:00 -0700", std::nullopt},
        {"17-Jul-1996 02:44:25 0700", std::nullopt},
        {"17-Jul-1996 02:44:25 +07", std::nullopt},
        {"17-Jul-1996 02:44 +0700", std::nullopt},
        {"17-Jul-1996 02:44:-5 +0700", std::nullopt},
        {"Wed, 17 Jul 1996 02:44:25 -0700", std::nullopt},
        // Before the clock's start: no arrival the database could compare.
        {"01-Jan-1000 00:00:00 +0000", std::nullopt},
        {"31-Dec-1969 23:59:59 +0000", std::nullopt},
        {"01-Jan-1970 00:30:00 +0100", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIMAPDateTime(c.text), c.moment) << c.text;
}
