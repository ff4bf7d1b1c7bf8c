#include "util/CUtility.h"

#include <gtest/gtest.h>

namespace {

// The legacy form as the Windows program wrote it: the 8-bit bytes in reverse order, each moved
// by the offset; the stored characters are those bytes read as Latin-1.
std::string Scramble(std::string_view windows1252Bytes)
{
    std::string stored;
    for (auto it = windows1252Bytes.rbegin(); it != windows1252Bytes.rend(); ++it) {
        const unsigned char byte = static_cast<unsigned char>(*it + CUtility::LegacyScrambleOffset);
        if (byte < 0x80) {
            stored.push_back(static_cast<char>(byte));
        } else {
            stored.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            stored.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return stored;
}

TEST(StoredPasswords, Base64RoundTrips)
{
    const char* passwords[] = {
        "", "secret", "p@ss w0rd;\"<>&", "Gr\xC3\xBC\xC3\x9F" "e\xC2\xA0\xC3\xBF",
        "\xE2\x82\xAC", "\xE2\x82\xAC uro", "\xE5\xAF\x86\xE7\xA0\x81", "\xF0\x9F\x94\x91",
    };
    for (const char* password : passwords)
        EXPECT_EQ(CUtility::DecodeBase64Text(CUtility::EncodeBase64Text(password)), password) << password;
}

TEST(StoredPasswords, StoredFormIsBase64OfUtf8WithoutLineBreaks)
{
    EXPECT_EQ(CUtility::EncodeBase64Text(""), "");
    EXPECT_EQ(CUtility::EncodeBase64Text("secret"), "c2VjcmV0");
    EXPECT_EQ(CUtility::EncodeBase64Text("\xC3\xA9"), "w6k=");
    EXPECT_EQ(CUtility::EncodeBase64Text(std::string(100, 'x')).find('\n'), std::string::npos);
}

TEST(StoredPasswords, CharacterAboveLatin1IsStoredNotDropped)
{
    // The Windows program stored such a password as the empty text.
    const std::string password = "\xE2\x82\xAC\xC5\x81";
    EXPECT_NE(CUtility::EncodeBase64Text(password), "");
    EXPECT_EQ(CUtility::DecodeBase64Text(CUtility::EncodeBase64Text(password)), password);
}

TEST(StoredPasswords, Windows1252ValuesOfTheWindowsProgramStillLoad)
{
    // "Gr\xFC\xDF" "e\x7F\x80" in Windows-1252, as the Windows program encoded it.
    EXPECT_EQ(CUtility::DecodeBase64Text("R3L832V/gA=="), "Gr\xC3\xBC\xC3\x9F" "e\x7F\xE2\x82\xAC");
    EXPECT_EQ(CUtility::DecodeBase64Text("6Q=="), "\xC3\xA9");
}

TEST(StoredPasswords, InvalidBase64CharactersAreSkippedWithoutError)
{
    EXPECT_EQ(CUtility::DecodeBase64Text("c2Vj!!cmV0\r\n"), "secret");
}

TEST(StoredPasswords, DecodedValueEndsAtNul)
{
    EXPECT_EQ(CUtility::DecodeBase64Text(CUtility::EncodeBase64Text(std::string("ab\0cd", 5))), "ab");
}

TEST(StoredPasswords, LegacyScrambledFormReadsBack)
{
    EXPECT_EQ(CUtility::UnscrambleText(""), "");
    EXPECT_EQ(CUtility::UnscrambleText(Scramble("Secret-123")), "Secret-123");
}

TEST(StoredPasswords, LegacyBytesFrom0x80OnAreReadAsWindows1252NotCorrupted)
{
    // The Windows program turned these into U+FF00 plus the byte.
    EXPECT_EQ(CUtility::UnscrambleText(Scramble("Gr\xFC\xDF" "e\x80")), "Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC");
}

TEST(StoredPasswords, LegacyCharacterAboveLatin1CountsByItsLowByte)
{
    // U+0144 has the low byte 0x44 = 'A' + offset.
    EXPECT_EQ(CUtility::UnscrambleText("\xC5\x84"), std::string(1, static_cast<char>(0x44 - CUtility::LegacyScrambleOffset)));
}

}  // namespace
