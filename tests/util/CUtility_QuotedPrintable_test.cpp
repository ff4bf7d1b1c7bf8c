/*
 * Tests CUtility's quoted-printable coder for message bodies, the Q encoding of header words with
 * folding, and decoding of single Q words. Encoding rows check which bytes are escaped and where
 * soft line breaks fall. Decoding rows show that broken escapes stay as literal text. Folded
 * header output is split into words by a helper, and both each word's length and the decoded whole
 * are checked.
 */
#include "util/CUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // Escapes use upper-case hex. CR and LF are escaped too, so line breaks in the input do not
    // survive as line ends, while an inner tab stays.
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
    // 70 letters become 65, then '=' and CR LF as a soft break, then the other 5.
    EXPECT_EQ(Encode(letters), std::string(65, 'x') + "=\r\n" + std::string(5, 'x'));
}

TEST(QuotedPrintable, BlanksFromColumn64OnAreEscaped)
{
    const std::string text = std::string(63, 'x') + "  y";
    // The blank at offset 63 stays and the one at offset 64 becomes '=20'. The escape is not
    // split, so the line reaches 67 characters before the soft break puts 'y' on the next line.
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
    // In '==41' the first '=' is followed by '=' and '4', not two hex digits, so it stays; the
    // '=41' after it decodes to 'A'.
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

TEST(QEncodeHeader, ShortTextBecomesOneWord)
{
    struct Case { std::string text; std::string word; };
    // Blanks become '=20' rather than '_', and '_', '?' and '=' are escaped; empty text still
    // gives an empty word.
    const Case cases[] = {
        {"Hello", "=?utf-8?Q?Hello?="},
        {"a b_c?d=e", "=?utf-8?Q?a=20b=5Fc=3Fd=3De?="},
        {"Gr\xC3\xBC\xC3\x9F" "e", "=?utf-8?Q?Gr=C3=BC=C3=9Fe?="},
        {"", "=?utf-8?Q?" "?="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtility::QEncodeHeader(c.text, "utf-8").bytes, c.word) << c.text;
}

std::string Repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::vector<std::string> Lines(std::string_view folded)
{
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        // Folding is CR LF plus one blank, and each piece between two folds is one encoded word.
        const size_t end = folded.find("\r\n ", start);
        // On the last piece end is npos, and substr clamps the too-large count to the rest of the
        // text.
        lines.emplace_back(folded.substr(start, end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 3;
    }
}

// Expectations checked with Python's email.header.decode_header: every word decodes, and the
// words together give the text back.
TEST(QEncodeHeader, WordsLongerThan75CharactersAreSplitNeverInsideACharacter)
{
    const std::string ae = "\xC3\xA4";
    const std::string aeWord = "=?utf-8?Q?" + Repeat("=C3=A4", 10) + "?=";
    struct Case { const char* label; std::string text; std::string charset; size_t column; std::string folded; };
    // In a 75-character word, '=?iso-8859-1?Q?' and '?=' take 17 characters, leaving 58 letters,
    // and 200 = 3 × 58 + 26. The utf-8 frame takes 12, leaving 63, which fits 10 six-character
    // escapes of a two-byte letter. At column 9 the first word gets 9 letters: 12 + 54 = 66
    // characters, and 9 + 66 = 75, while a tenth letter would make 81. In the last row 54 x and
    // the 9-character euro escape fill the 63 exactly, so the four-byte character moves whole to a
    // new word.
    const Case cases[] = {
        {"latin letters", std::string(200, 'a'), "iso-8859-1", 0,
         Repeat("=?iso-8859-1?Q?" + std::string(58, 'a') + "?=\r\n ", 3) + "=?iso-8859-1?Q?" + std::string(26, 'a') + "?="},
        {"two-byte characters", Repeat(ae, 40), "utf-8", 0, Repeat(aeWord + "\r\n ", 3) + aeWord},
        {"after \"Subject: \"", Repeat(ae, 20), "utf-8", 9,
         "=?utf-8?Q?" + Repeat("=C3=A4", 9) + "?=\r\n " + aeWord + "\r\n =?utf-8?Q?=C3=A4?="},
        {"euro signs and a four-byte character", std::string(54, 'x') + "\xE2\x82\xAC\xF0\x9F\x94\x91", "utf-8", 0,
         "=?utf-8?Q?" + std::string(54, 'x') + "=E2=82=AC?=\r\n =?utf-8?Q?=F0=9F=94=91?="},
    };
    for (const Case& c : cases) {
        const std::string folded = CUtility::QEncodeHeader(c.text, c.charset, c.column).bytes;
        EXPECT_EQ(folded, c.folded) << c.label;
        for (const std::string& word : Lines(folded))
            EXPECT_LE(word.size(), 75u) << c.label;
        EXPECT_EQ(CUtility::DecodeHeaderText(folded), CUtility::DecodeHeaderText(c.folded)) << c.label;
    }
    EXPECT_LE(9 + Lines(CUtility::QEncodeHeader(Repeat(ae, 20), "utf-8", 9).bytes).front().size(), 76u);
}

TEST(QEncodeHeader, SplitWordsDecodeToTheWholeText)
{
    const std::string texts[] = {
        std::string(300, 'z'),
        "Quartalszahlen f\xC3\xBCr das Vertriebsteam \xE2\x80\x93 mit einem Betreff, der lang genug ist ?_=",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D \xF0\x9F\x93\xA7\xF0\x9F\x93\xA7\xF0\x9F\x93\xA7"
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(CUtility::DecodeHeaderText(CUtility::QEncodeHeader(text, "utf-8", 9).bytes), text) << text;
}

TEST(QEncodeHeader, LongCharsetNameStillPutsOneCharacterInEachWord)
{
    const std::string charset(70, 'c');
    // With a 70-letter charset name the frame alone is 77 characters, yet each word still takes
    // one character instead of none.
    const std::string folded = CUtility::QEncodeHeader("ab", charset).bytes;
    EXPECT_EQ(folded, "=?" + charset + "?Q?a?=\r\n =?" + charset + "?Q?b?=");
}

TEST(QDecodeWord, UnderscoresEscapesAndBrokenEscapes)
{
    struct Case { const char* label; std::string data; std::string plain; };
    // Only a literal '_' becomes a blank, while '=5F' gives '_'. An '=' without two hex digits
    // after it is kept together with what follows.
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
