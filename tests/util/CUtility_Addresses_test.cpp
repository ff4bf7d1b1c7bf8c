/*
 * Table tests for CUtility's address and text helpers: email validation, pulling the bare address
 * out of a header value, hex and boolean conversion, case-insensitive lookup and wiping a string.
 * Each row streams its input into the failure message so a failing row names itself. The two
 * validators must agree on every row.
 */
#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

TEST(IsValidEmailAddress, AddressPatternTable)
{
    struct Case { const char* text; int valid; };
    // Rows pin the rules: list members join with ';' and no blank, and the domain needs a dot and
    // a final part of two or more letters. The local part may not start or end with a dot. Blanks,
    // line ends, brackets, a second '@', a double quote, parentheses and non-ASCII bytes reject
    // the text.
    const Case cases[] = {
        {"user@example.com", 1},
        {"first.last@example.co.uk", 1},
        {"first_last+tag-x@sub-domain.example.museum", 1},
        {"a..b__c--d++e@example.org", 1},
        {"USER99@EXAMPLE.DE", 1},
        {"a@b.example.info", 1},
        {"one@example.com;two@example.org", 1},
        {"one@example.com,two@example.org", 0},
        {"one@example.com; two@example.org", 0},
        {"user@example.company", 1},  // 7-letter top-level domain
        {"info@firma.solutions;a@b.museum", 1},
        {"user@example.c", 0},
        {"user@localhost", 0},
        {".user@example.com", 0},
        {"user.@example.com", 0},
        {"us er@example.com", 0},
        {"user@example.com\n", 0},
        {"<user@example.com>", 0},
        {"", 0},
        {"Gr\xC3\xBC\xC3\x9F" "e@example.com", 0},
        {"o'brien@x.example", 1},
        {"a!#$%&'*+/=?^_`{|}~-z@x.example", 1},
        {"first.o'neil@x.example;o'brien@x.example", 1},
        {"a@b@x.example", 0},
        {"a\"b@x.example", 0},
        {"a(b)@x.example", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtility::IsValidEmailAddress(c.text), c.valid) << c.text;
        EXPECT_EQ(CUtility::CheckEmailAddress(c.text), c.valid) << c.text;
    }
}

TEST(IsValidEmailAddress, LongHostileTextEndsQuickly)
{
    // These 13002 legal characters have no dot after the '@', so they cannot be valid; the test
    // has no timer and only shows the call returns 0.
    const std::string text = std::string(5000, 'a') + "_" + std::string(5000, 'b') + "@" + std::string(3000, 'c');
    EXPECT_EQ(CUtility::IsValidEmailAddress(text), 0);
}

TEST(IsValidEmailAddress, TopLevelDomainsUpTo63LettersAreNotDropped)
{
    EXPECT_EQ(CUtility::IsValidEmailAddress("user@example." + std::string(63, 'x')), 1);
    EXPECT_EQ(CUtility::IsValidEmailAddress("user@example." + std::string(64, 'x')), 0);
    EXPECT_EQ(CUtility::IsValidEmailAddress("a@b.de;user@example." + std::string(63, 'x')), 1);
}

TEST(IsValidEmailAddress, InputOf100000CharactersDoesNotCrash)
{
    // Each text is about 100000 characters and fails in a different place: no '@', no dot in the
    // domain, a one-letter domain after long separator runs, and a '!' ending a long dotted
    // domain.
    const std::string hostile[] = {
        std::string(100000, 'a'),
        std::string(50000, 'a') + "@" + std::string(49999, 'b'),
        [] {
            std::string runs;
            while (runs.size() < 100000)
                runs += "a_b-c.d+";
            return runs + "@x";
        }(),
        [] {
            std::string labels = "user@";
            while (labels.size() < 100000)
                labels += "a-b.";
            return labels + "de!";
        }(),
    };
    for (const std::string& text : hostile)
        EXPECT_EQ(CUtility::IsValidEmailAddress(text), 0) << text.substr(0, 20);
    // Under the length cap a long list still passes.
    std::string list = "first@example.org";
    while (list.size() < 30000)
        list += ";member" + std::to_string(list.size()) + "@example.org";
    EXPECT_EQ(CUtility::IsValidEmailAddress(list), 1);
}

TEST(ExtractEmailAddress, BareAddressTable)
{
    struct Case { const char* text; const char* address; };
    // Bracketed text wins, and quotes around the whole address are dropped. Comments, outer blanks
    // and members after a comma are cut, while 'john', '<>' and an unclosed bracket come back
    // unchanged.
    const Case cases[] = {
        {"John Doe <john@example.com>", "john@example.com"},
        {"\"Doe, John\" <john@example.com>", "john@example.com"},
        {"john@example.com (John Doe)", "john@example.com"},
        {"john@example.com,jane@example.com", "john@example.com"},
        {"  john@example.com  ", "john@example.com"},
        {"'john'@example.com", "'john'@example.com"},
        {"<'john@example.com'>", "john@example.com"},
        {"'john@example.com'", "john@example.com"},
        {"Pat <o'brien@x.example>", "o'brien@x.example"},
        {"o'brien@x.example", "o'brien@x.example"},
        {"Broken <john@example.com", "Broken <john@example.com"},
        {"<>", "<>"},
        {"john", "john"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::ExtractEmailAddress(c.text), c.address) << c.text;
}

TEST(TextValues, HexToNumber)
{
    struct Case { const char* text; int value; };
    // Results keep the low 32 bits: 'FFFFFFFF' gives -1, and '100000000', which is 2^32, gives 0.
    const Case cases[] = {{"FF", 255}, {"ff", 255}, {"1G", 15}, {"0", 0}, {"", 0}, {"7FFF", 32767},
                          {"FFFFFFFF", -1}, {"100000000", 0}, {"FFFFFFFFFFFFFFFFFFFF", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::HexToNumber(c.text), c.value) << c.text;
}

TEST(TextValues, TextToBoolAndBack)
{
    // Only 'false' in any case gives 0; '0', empty text and ' false' all give 1.
    EXPECT_EQ(CUtility::TextToBool("FALSE"), 0);
    EXPECT_EQ(CUtility::TextToBool("false"), 0);
    EXPECT_EQ(CUtility::TextToBool("0"), 1);
    EXPECT_EQ(CUtility::TextToBool(""), 1);
    EXPECT_EQ(CUtility::TextToBool(" false"), 1);
    EXPECT_EQ(CUtility::BoolToText(1), "true");
    EXPECT_EQ(CUtility::BoolToText(-7), "true");
    EXPECT_EQ(CUtility::BoolToText(0), "false");
}

TEST(TextValues, IsInStringArrayIgnoresCase)
{
    const std::vector<std::string> list = {"To", "CC", "x-envelope-to"};
    EXPECT_EQ(CUtility::IsInStringArray("cc", list), 1);
    EXPECT_EQ(CUtility::IsInStringArray("X-ENVELOPE-TO", list), 1);
    EXPECT_EQ(CUtility::IsInStringArray("Bcc", list), 0);
    // An empty list finds nothing, not even the empty text.
    EXPECT_EQ(CUtility::IsInStringArray("", {}), 0);
}

TEST(TextValues, WipeStringEmptiesTheText)
{
    std::string secret = "password";
    CUtility::WipeString(secret);
    EXPECT_TRUE(secret.empty());
}

}  // namespace
