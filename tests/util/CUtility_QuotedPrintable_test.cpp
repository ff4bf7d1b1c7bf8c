#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

std::string Encode(std::string_view bytes)
{
    return CUtility::QPEncode(bytes).bytes;
}

std::string Decode(std::string_view text)
{
    return CUtility::QPDecode(text).bytes;
}

TEST(QuotedPrintable, EncodingEscapesWhatIsNotPrintable)
{
    struct Case { const char* label; std::string plain; std::string encoded; };
    const Case cases[] = {
        {"printable", "abc XYZ 0-9 <>!~", "abc XYZ 0-9 <>!~"},
        {"equals sign", "a=b", "a=3Db"},
        {"line break", "a\r\nb", "a=0D=0Ab"},
        {"high byte", "Gr\xFC\xDF" "e", "Gr=FC=DFe"},
        {"nul and del", std::string("\0\x7F", 2), "=00=7F"},
        {"tab inside", "a\tb", "a\tb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.plain), c.encoded) << c.label;
}

TEST(QuotedPrintable, SoftLineBreakAfter65Characters)
{
    const std::string letters(70, 'x');
    EXPECT_EQ(Encode(letters), std::string(65, 'x') + "=\r\n" + std::string(5, 'x'));
}

TEST(QuotedPrintable, BlanksFromColumn64OnAreEscaped)
{
    const std::string text = std::string(63, 'x') + "  y";
    EXPECT_EQ(Encode(text), std::string(63, 'x') + " =20" + "=\r\ny");
}

TEST(QuotedPrintable, TrailingBlankIsEscapedSoTransportsCannotStripIt)
{
    EXPECT_EQ(Encode("end "), "end=20");
    EXPECT_EQ(Encode("end\t"), "end=09");
    EXPECT_EQ(Decode(Encode("end ")), "end ");
}

TEST(QuotedPrintable, RoundTripOfEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>((i * 7) % 256));
    EXPECT_EQ(Decode(Encode(bytes)), bytes);
}

TEST(QuotedPrintable, DecodingCases)
{
    struct Case { const char* label; std::string encoded; std::string plain; };
    const Case cases[] = {
        {"escape", "a=3Db", "a=b"},
        {"lower-case escape", "a=3db", "a=b"},
        {"soft line break", "abc=\r\ndef", "abcdef"},
        {"soft line break with bare LF", "abc=\ndef", "abcdef"},
        {"soft line break after padding blanks", "abc= \t\r\ndef", "abcdef"},
        {"hard line break kept", "abc\r\ndef", "abc\r\ndef"},
        {"high byte", "Gr=FC=DFe", "Gr\xFC\xDF" "e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.encoded), c.plain) << c.label;
}

TEST(QuotedPrintable, EqualsWithoutTwoHexDigitsIsKeptInsteadOfFailingThePart)
{
    struct Case { const char* label; std::string encoded; std::string plain; };
    const Case cases[] = {
        {"followed by blank", "1 = 2", "1 = 2"},
        {"letters outside A to F", "a=ZZb", "a=ZZb"},
        {"one hex digit", "a=Ag", "a=Ag"},
        {"last character", "end=", "end="},
        {"trailing equals with one character", "end=A", "end=A"},
        {"escape after kept equals", "==41", "=A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.encoded), c.plain) << c.label;
}

TEST(QEncodeHeader, WholeTextBecomesOneWord)
{
    struct Case { std::string text; std::string word; };
    const Case cases[] = {
        {"Hello", "=?utf-8?Q?Hello?="},
        {"a b_c?d=e", "=?utf-8?Q?a=20b=5Fc=3Fd=3De?="},
        {"Gr\xC3\xBC\xC3\x9F" "e", "=?utf-8?Q?Gr=C3=BC=C3=9Fe?="},
        {"", "=?utf-8?Q?" "?="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::QEncodeHeader(c.text, "utf-8").bytes, c.word) << c.text;
    EXPECT_EQ(CUtility::QEncodeHeader(std::string(200, 'a'), "iso-8859-1").bytes.size(), 2u + 10u + 3u + 200u + 2u);
}

TEST(QDecodeWord, UnderscoresEscapesAndBrokenEscapes)
{
    struct Case { const char* label; std::string data; std::string plain; };
    const Case cases[] = {
        {"underscore is blank", "a_b", "a b"},
        {"escape", "Gr=FC=DFe", "Gr\xFC\xDF" "e"},
        {"escaped underscore stays underscore", "snake=5Fcase", "snake_case"},
        {"trailing equals with one character", "abc=4", "abc=4"},
        {"trailing equals", "abc=", "abc="},
        {"no hex digits", "a=XYb", "a=XYb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::QDecodeWord(c.data), c.plain) << c.label;
}

}  // namespace
