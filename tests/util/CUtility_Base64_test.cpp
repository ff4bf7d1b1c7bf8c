#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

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
    const std::string fullLine = Encode(Letters(57), CUtility::Base64NoLineBreaks);
    ASSERT_EQ(fullLine.size(), 76u);
    const std::string all60 = Encode(Letters(60), CUtility::Base64NoLineBreaks);
    const std::string all58 = Encode(Letters(58), CUtility::Base64NoLineBreaks);

    EXPECT_EQ(Encode(Letters(57), 0), fullLine + "\r\n");
    EXPECT_EQ(Encode(Letters(58), 0), fullLine + "\r\n" + all58.substr(76));
    EXPECT_EQ(all58.substr(76).size(), 4u);
    EXPECT_EQ(all58.substr(78), "==");
    EXPECT_EQ(Encode(Letters(60), 0), fullLine + "\r\n" + all60.substr(76));
    EXPECT_EQ(Encode(Letters(114), 0).size(), 2u * 78u);
    EXPECT_EQ(Encode(Letters(114), 0).substr(154), "\r\n");
}

TEST(Base64, NoLineBreaksFlagWritesOneLine)
{
    EXPECT_EQ(Encode(Letters(500), CUtility::Base64NoLineBreaks).find('\r'), std::string::npos);
}

TEST(Base64, RoundTripOfEveryByteValueAcrossLineBreaks)
{
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes.push_back(static_cast<char>(i % 256));
    for (int flags = 0; flags < 4; ++flags)
        EXPECT_EQ(Decode(Encode(bytes, flags)), bytes) << "flags " << flags;
}

TEST(Base64, DecodingSkipsStrayCharactersAndStopsAtNul)
{
    EXPECT_EQ(Decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(Decode(" Zm9v YmFy! "), "foobar");
    EXPECT_EQ(Decode(std::string("Zm9v\0YmFy", 9)), "foo");
}

TEST(Base64, IncompleteLastGroupGivesTheWholeBytesItHolds)
{
    EXPECT_EQ(Decode("Zm9vYg"), "foob");
    EXPECT_EQ(Decode("Zm9vYmE"), "fooba");
    EXPECT_EQ(Decode("Zm9vY"), "foo");
}

TEST(Base64, FreeEncodedBufferEmptiesTheRecord)
{
    _EncodedData data = CUtility::Base64Encode("secret", 0);
    FreeEncodedBuffer(data);
    EXPECT_EQ(data.Length(), 0);
}

}  // namespace
