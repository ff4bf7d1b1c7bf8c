/*
 * Tests CUtility's Base64 encoder and decoder through helpers that return only the bytes of the
 * result record. Encoding is checked against RFC 4648 vectors and against reference texts for each
 * mix of the padding and line-break flags, with CR LF after each full line. Decoding is checked
 * for round trips, skipped stray characters, stopping at NUL and short last groups.
 */
#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

// Cycles 'a' to 'z', so any length gives known printable input.
std::string Letters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

std::string Encode(std::string_view bytes, int flags)
{
    return CUtility::Base64Encode(bytes, flags).bytes;
}

std::string Decode(std::string_view text)
{
    return CUtility::Base64Decode(text).bytes;
}

TEST(Base64, Rfc4648Vectors)
{
    struct Case { const char* plain; const char* encoded; };
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.plain, 0), c.encoded) << c.plain;
        EXPECT_EQ(Decode(c.encoded), c.plain) << c.encoded;
    }
}

TEST(Base64, NoPaddingFlagDropsTheEqualsSigns)
{
    EXPECT_EQ(Encode("f", CUtility::Base64NoPadding), "Zg");
    EXPECT_EQ(Encode("fo", CUtility::Base64NoPadding), "Zm8");
}

TEST(Base64, LinesOf76CharactersEndWithCrLfOnlyWhenFull)
{
    struct Case { size_t inputBytes; std::vector<std::string> lines; std::string tail; };
    // 57 bytes are 19 groups of 3, which encode to exactly 76 characters, one full line.
    const std::string fullLine = Encode(Letters(57), CUtility::Base64NoLineBreaks);
    ASSERT_EQ(fullLine.size(), 76u);
    const std::string all60 = Encode(Letters(60), CUtility::Base64NoLineBreaks);
    const std::string all58 = Encode(Letters(58), CUtility::Base64NoLineBreaks);

    EXPECT_EQ(Encode(Letters(57), 0), fullLine + "\r\n");
    // 58 bytes give a full line and CR LF, then the last byte as 4 characters of which 2 are
    // padding.
    EXPECT_EQ(Encode(Letters(58), 0), fullLine + "\r\n" + all58.substr(76));
    EXPECT_EQ(all58.substr(76).size(), 4u);
    EXPECT_EQ(all58.substr(78), "==");
    EXPECT_EQ(Encode(Letters(60), 0), fullLine + "\r\n" + all60.substr(76));
    // 114 bytes are two full lines: 2 × (76 + CR LF) = 156 characters, ending in CR LF.
    EXPECT_EQ(Encode(Letters(114), 0).size(), 2u * 78u);
    EXPECT_EQ(Encode(Letters(114), 0).substr(154), "\r\n");
}

// Reference texts from Python's base64.b64encode of Letters(n) (one line, padded).
std::string PythonBase64(size_t n)
{
    struct Row { size_t n; const char* text; };
    static const Row rows[] = {
        {0, ""},
        {1, "YQ=="},
        {2, "YWI="},
        {3, "YWJj"},
        {56, "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5emFiY2Q="},
        {57, "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5emFiY2Rl"},
        {58, "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5emFiY2RlZg=="},
        {114, "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5emFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlq"},
    };
    for (const Row& row : rows)
        if (row.n == n)
            return row.text;
    // A length without a row fails the test instead of silently expecting empty text.
    ADD_FAILURE() << "no reference for " << n;
    return {};
}

std::string WithoutPadding(std::string text)
{
    // '=' is not in the Base64 alphabet, so erasing it removes only padding.
    std::erase(text, '=');
    return text;
}

TEST(Base64, LengthsAroundGroupsAndLinesWithEveryFlag)
{
    struct Case { size_t n; std::string withLineBreaks; };
    const auto p = [](size_t n) { return PythonBase64(n); };
    const Case cases[] = {
        {0, ""}, {1, p(1)}, {2, p(2)}, {3, p(3)},
        {56, p(56)},  // 75 characters: no full line, no line break
        {57, p(57) + "\r\n"},  // exactly one full line keeps its CR LF
        {58, p(58).substr(0, 76) + "\r\n" + p(58).substr(76)},
        {114, p(114).substr(0, 76) + "\r\n" + p(114).substr(76) + "\r\n"},
    };
    for (const Case& c : cases) {
        const std::string bytes = Letters(c.n);
        EXPECT_EQ(Encode(bytes, 0), c.withLineBreaks) << c.n;
        EXPECT_EQ(Encode(bytes, CUtility::Base64NoPadding), WithoutPadding(c.withLineBreaks)) << c.n;
        EXPECT_EQ(Encode(bytes, CUtility::Base64NoLineBreaks), p(c.n)) << c.n;
        EXPECT_EQ(Encode(bytes, CUtility::Base64NoPadding | CUtility::Base64NoLineBreaks), WithoutPadding(p(c.n)))
            << c.n;
        // Decoding must give the bytes back for each flag value 0 to 3, whatever padding and line
        // breaks were written.
        for (const int flags : {0, 1, 2, 3})
            EXPECT_EQ(Decode(Encode(bytes, flags)), bytes) << c.n << " flags " << flags;
    }
}

TEST(Base64, NoLineBreaksFlagWritesOneLine)
{
    EXPECT_EQ(Encode(Letters(500), CUtility::Base64NoLineBreaks).find('\r'), std::string::npos);
}

TEST(Base64, RoundTripOfEveryByteValueAcrossLineBreaks)
{
    std::string bytes;
    // 600 bytes hold each byte value at least twice and span about ten and a half lines of 57
    // bytes.
    for (int i = 0; i < 600; ++i)
        bytes.push_back(static_cast<char>(i % 256));
    for (int flags = 0; flags < 4; ++flags)
        EXPECT_EQ(Decode(Encode(bytes, flags)), bytes) << "flags " << flags;
}

TEST(Base64, DecodingSkipsStrayCharactersAndStopsAtNul)
{
    // Characters outside the alphabet, such as CR LF, blanks and '!', are skipped. A NUL ends
    // decoding, so only the bytes before it come out.
    EXPECT_EQ(Decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(Decode(" Zm9v YmFy! "), "foobar");
    EXPECT_EQ(Decode(std::string("Zm9v\0YmFy", 9)), "foo");
}

TEST(Base64, IncompleteLastGroupGivesTheWholeBytesItHolds)
{
    // Leftover characters give whole bytes only: 2 characters are 12 bits, one byte; 3 are 18
    // bits, two bytes; 1 is 6 bits, none.
    EXPECT_EQ(Decode("Zm9vYg"), "foob");
    EXPECT_EQ(Decode("Zm9vYmE"), "fooba");
    EXPECT_EQ(Decode("Zm9vY"), "foo");
}

TEST(Base64, FreeEncodedBufferEmptiesTheRecord)
{
    _EncodedData data = CUtility::Base64Encode("secret", 0);
    // FreeEncodedBuffer changes the record passed in, leaving its length 0.
    FreeEncodedBuffer(data);
    EXPECT_EQ(data.Length(), 0);
}

}  // namespace
