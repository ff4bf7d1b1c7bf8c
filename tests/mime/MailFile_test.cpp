#include "mime/MailFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/TempDir.h"

using kvSpamScanFramework::MailFile;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(MailFileTest, ReadsTheWholeFileEveryTime)
{
    testsupport::TempDir dir;
    const std::string bytes = std::string("Subject: x\r\n\r\n\0\xff", 16) + std::string(200000, 'b');
    WriteFile(dir.Path() / "a.mail", bytes);
    platform::Result<MailFile> file = MailFile::Open((dir.Path() / "a.mail").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file.Value().ReadAll().Value(), bytes);
    EXPECT_EQ(file.Value().ReadAll().Value(), bytes);
}

// Fault guarded: the extraction mapped the mail file, so a file shortened by someone else
// while it was open ended the whole process with SIGBUS at the first access past its end.
TEST(MailFileTest, MailFileShortenedWhileOpenGivesTheBytesLeftInsteadOfACrash)
{
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "a.mail";
    WriteFile(path, std::string(1 << 20, 'x'));
    platform::Result<MailFile> file = MailFile::Open(path.string());
    ASSERT_TRUE(file);
    fs::resize_file(path, 10);
    EXPECT_EQ(file.Value().ReadAll().Value(), std::string(10, 'x'));
}

TEST(MailFileTest, MissingFileGivesTheSystemReason)
{
    testsupport::TempDir dir;
    platform::Result<MailFile> file = MailFile::Open((dir.Path() / "none.mail").string());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.Error().text, "No such file or directory");
}

}  // namespace
