/*
 * Tests DecodeHeaderText, which turns header values holding RFC 2047 encoded words into UTF-8
 * text, along with two charset converters. Rows cover Q and B encodings, several charsets, text
 * around words and blanks between adjacent words. They also cover broken or unknown words, and
 * bytes that are not UTF-8, which are read as Windows-1252.
 */
#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

TEST(DecodeHeaderText, EncodedWordsBecomeUtf8Text)
{
    struct Case { const char* label; std::string value; std::string text; };
    // Charset names match in any case, and a '*' language suffix after the charset is ignored. '_'
    // in Q data is a blank, and an unknown encoding letter copies the data as it is.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "Hello world", "Hello world"},
        {"utf-8 Q", "=?utf-8?Q?Gr=C3=BC=C3=9Fe?=", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"utf-8 upper-case names", "=?UTF-8?q?Gr=C3=BC=C3=9Fe?=", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"Q underscore", "=?utf-8?Q?a_b?=", "a b"},
        {"B", "=?utf-8?B?YWJj?=", "abc"},
        {"ISO-8859-1", "=?ISO-8859-1?Q?Gr=FC=DFe?=", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"Windows-1252", "=?windows-1252?Q?=80_=93x=94?=", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"KOI8-R", "=?koi8-r?B?8NLJ18XU?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"ISO-2022-JP", "=?ISO-2022-JP?B?GyRCJDMkcxsoQg==?=", "\xE3\x81\x93\xE3\x82\x93"},
        {"language suffix", "=?utf-8*de?Q?Gr=C3=BC=C3=9Fe?=", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"text around", "Re: =?utf-8?Q?Gr=C3=BC=C3=9Fe?= again", "Re: Gr\xC3\xBC\xC3\x9F" "e again"},
        {"unknown encoding letter", "=?utf-8?X?abc?=", "abc"},
        {"B data cut at NUL", "=?utf-8?B?YQBi?=", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::DecodeHeaderText(c.value), c.text) << c.label;
}

TEST(DecodeHeaderText, UnknownCharsetKeepsTheBytesAsText)
{
    EXPECT_EQ(CUtility::DecodeHeaderText("=?x-unknown?Q?abc?="), "abc");
    EXPECT_EQ(CUtility::DecodeHeaderText("=?x-unknown?Q?=C3=A9?="), "\xC3\xA9");
    EXPECT_EQ(CUtility::DecodeHeaderText("=?x-unknown?Q?=E9?="), "\xC3\xA9");
}

TEST(DecodeHeaderText, InvalidUtf8InAUtf8WordIsReadAsWindows1252)
{
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-8?Q?caf=E9?="), "caf\xC3\xA9");
}

TEST(DecodeHeaderText, RawLatin1OutsideWordsBecomesText)
{
    EXPECT_EQ(CUtility::DecodeHeaderText("caf\xE9"), "caf\xC3\xA9");
}

TEST(DecodeHeaderText, UnterminatedWordIsKeptAndValueTrimmed)
{
    // Outer blanks are trimmed while an unclosed word stays as text; '=?x?=' lacks the encoding
    // and data parts and is kept too.
    EXPECT_EQ(CUtility::DecodeHeaderText("  Subject =?utf-8?Q?abc  "), "Subject =?utf-8?Q?abc");
    EXPECT_EQ(CUtility::DecodeHeaderText("a =?utf-8?Q"), "a =?utf-8?Q");
    EXPECT_EQ(CUtility::DecodeHeaderText("=?x?="), "=?x?=");
}

TEST(DecodeHeaderText, QDataStartingWithEscapeIsNotTakenForTheWordEnd)
{
    // The '?=' formed by the encoding's closing '?' and the first escape's '=' must not end the
    // word.
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-8?Q?=C3=BC?="), "\xC3\xBC");
}

TEST(DecodeHeaderText, WhiteSpaceBetweenAdjacentEncodedWordsIsDroppedPerRfc2047)
{
    // A mailer split one word across two encoded words; the blank between them is folding.
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-8?Q?Gr=C3=BC?= =?utf-8?Q?=C3=9Fe?="), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-8?Q?a?=\r\n =?utf-8?Q?b?="), "ab");
    // Blanks inside the data and text between words stay.
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-8?Q?a_?= =?utf-8?Q?b?="), "a b");
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-8?Q?a?= and =?utf-8?Q?b?="), "a and b");
}

TEST(DecodeHeaderText, MalformedCharsetNameNeverReachesTheConverter)
{
    // The result equals the raw data, as for an unknown charset.
    EXPECT_EQ(CUtility::DecodeHeaderText("=?utf-16//IGNORE?Q?abc?="), "abc");
}

TEST(Iso2022JpToAnsi, ConvertsAndReportsSuccess)
{
    std::string output = "unchanged";
    // Returns 1 and overwrites what the output held before.
    EXPECT_EQ(CUtility::Iso2022JpToAnsi("\x1B$B$3$s\x1B(B", output), 1);
    EXPECT_EQ(output, "\xE3\x81\x93\xE3\x82\x93");
}

TEST(Utf8ToAnsi, KeepsUtf8AndReadsOtherBytesAsWindows1252)
{
    std::string output;
    // Despite the name the output is UTF-8: valid UTF-8 is copied and the lone byte 0xE9 is read
    // as Windows-1252. Both calls return 1 and replace the output.
    EXPECT_EQ(CUtility::Utf8ToAnsi("\xC3\xA9", output), 1);
    EXPECT_EQ(output, "\xC3\xA9");
    EXPECT_EQ(CUtility::Utf8ToAnsi("\xE9", output), 1);
    EXPECT_EQ(output, "\xC3\xA9");
}

}  // namespace
