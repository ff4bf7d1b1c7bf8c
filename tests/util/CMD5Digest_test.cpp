/*
 * Tests CMD5Digest, which returns MD5 as 32 upper-case hex digits. The input can be a string,
 * pieces passed to Update and closed by FinalHex, or a file. Results are checked against the RFC
 * 1321 suite, the same bytes digested as a string, and the md5sum tool. A missing file or a folder
 * gives empty text.
 */
#include "util/CMD5Digest.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "peers/RunCommand.h"
#include "testsupport/TempDir.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CMD5Digest, Rfc1321TestSuiteInUpperCase)
{
    struct Case { std::string text; const char* digest; };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // One object serves every row, so each DigestString call must start from a fresh state.
    CMD5Digest md5;
    for (const Case& c : cases)
        EXPECT_EQ(md5.DigestString(c.text), c.digest) << c.text;
}

TEST(CMD5Digest, UpdateInPiecesEqualsDigestOfTheWhole)
{
    CMD5Digest md5;
    md5.Update("message ");
    md5.Update("digest");
    EXPECT_EQ(md5.FinalHex(), "F96B697D7CB7938D525A2F31AAF161D0");
    // After FinalHex the same object digests a new string from scratch.
    EXPECT_EQ(md5.DigestString("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(CMD5Digest, FileOfSeveralBlocksEqualsDigestOfItsBytes)
{
    testsupport::TempDir dir;
    std::string bytes;
    // 2,500,000 bytes span many blocks. Digesting the file twice on one object shows no state
    // carries over between calls.
    for (size_t i = 0; i < 2500000; ++i)
        bytes.push_back(static_cast<char>((i * 31) % 251));
    WriteFile(dir.Path() / "mail", bytes);
    CMD5Digest md5;
    const std::string expected = CMD5Digest().DigestString(bytes);
    EXPECT_EQ(md5.DigestFile(dir.Path() / "mail"), expected);
    EXPECT_EQ(md5.DigestFile(dir.Path() / "mail"), expected);
}

TEST(CMD5Digest, MultiMegabyteFileAgreesWithMd5sum)
{
    testsupport::TempDir dir;
    std::string bytes;
    // 6 MiB plus 17 bytes, so the data ends inside a block.
    for (size_t i = 0; i < 6 * 1024 * 1024 + 17; ++i)
        bytes.push_back(static_cast<char>((i * 131 + i / 4096) % 256));
    const auto path = dir.Path() / "mail.eml";
    WriteFile(path, bytes);
    const std::string md5sum = testsupport::RunCommand({"md5sum", path.string()});
    std::string expected = md5sum.substr(0, 32);
    // md5sum prints lower-case hex first, so its first 32 characters are upper-cased to compare.
    for (char& c : expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(CMD5Digest().DigestFile(path), expected);
}

TEST(CMD5Digest, EmptyFileGivesDigestOfEmptyInput)
{
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "empty", "");
    EXPECT_EQ(CMD5Digest().DigestFile(dir.Path() / "empty"), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(CMD5Digest, MissingOrUnreadableFileGivesEmptyText)
{
    testsupport::TempDir dir;
    CMD5Digest md5;
    EXPECT_EQ(md5.DigestFile(dir.Path() / "missing"), "");
    EXPECT_EQ(md5.DigestFile(dir.Path()), "");  // a folder cannot be read
}

TEST(CMD5Digest, FileOf2GBAndMoreIsDigestedWholeNotAsEmpty)
{
    // The Windows program took the size as a signed 32-bit number and digested nothing.
    testsupport::TempDir dir;
    const auto path = dir.Path() / "large";
    WriteFile(path, "");
    std::filesystem::resize_file(path, 2147483653ull);  // sparse: 2^31 + 5 zero bytes
    EXPECT_EQ(CMD5Digest().DigestFile(path), "27A58AC472069B6055C9EC7C843BE6FF");
}

}  // namespace
