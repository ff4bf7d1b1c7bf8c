/*
 * Tests the durable-file helpers. WriteFileAtomically must create or replace a target through a
 * temporary file, set its mode, and leave neither a temp file nor a damaged target when a write or
 * rename fails. RenameNoReplace, SyncDirectory and ReadFileIfExists are covered too; the last must
 * tell a missing file from one that cannot be read, including FIFOs and links to /dev/zero,
 * without blocking. Each test uses its own TempDir, and most list the folder afterwards to prove
 * nothing was left behind.
 */
#include "platform/DurableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Writes in binary mode, so the bytes land unchanged and without the code under test.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// The second write passes a different mode, so the check on 0640 proves that a replacement also
// takes the new mode.
TEST(WriteFileAtomically, CreatesAndReplacesWithModeAndNoTempFile)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "Master.xml";

    ASSERT_TRUE(platform::WriteFileAtomically(target, "first", 0600).Ok());
    EXPECT_EQ(testsupport::ReadFileText(target), "first");
    ASSERT_TRUE(platform::WriteFileAtomically(target, "second, longer", 0640).Ok());
    EXPECT_EQ(testsupport::ReadFileText(target), "second, longer");

    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits from st_mode before comparing.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(testsupport::FolderEntries(dir.Path()), std::vector<std::string>{"Master.xml"});
}

TEST(WriteFileAtomically, FailedWriteKeepsOldFileAndRemovesTemp)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "Master.xml";
    WriteFile(target, "old content");

    // Declared outside the block, so the file-size limit is lifted before the assertions read any
    // files.
    platform::Result<void> result;
    {
        // A four-byte limit makes the 1000-byte write fail part-way. The failure must be
        // Temporary, mention write(, keep the old content, and leave no temp file.
        testsupport::ScopedFileSizeLimit limit(4);
        result = platform::WriteFileAtomically(target, std::string(1000, 'x'), 0600);
    }
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Error().kind, platform::FailureKind::Temporary);
    EXPECT_NE(result.Error().text.find("write("), std::string::npos) << result.Error().text;
    EXPECT_EQ(testsupport::ReadFileText(target), "old content");
    EXPECT_EQ(testsupport::FolderEntries(dir.Path()), std::vector<std::string>{"Master.xml"});
}

// The target is a non-empty folder, so the final rename cannot replace it. The folder must
// survive, and the temp file must be gone.
TEST(WriteFileAtomically, FailedRenameRemovesTemp)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "busy";
    fs::create_directories(target / "inside");

    const auto result = platform::WriteFileAtomically(target, "data", 0600);
    ASSERT_FALSE(result.Ok());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(testsupport::FolderEntries(dir.Path()), std::vector<std::string>{"busy"});
}

TEST(WriteFileAtomically, ParentIsAFileFails)
{
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "plain", "x");

    // The parent path is a regular file, so the write must fail with an error naming it and leave
    // the file's content alone.
    const auto result = platform::WriteFileAtomically(dir.Path() / "plain" / "target", "data", 0600);
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.Error().text.find("plain"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "plain"), "x");
}

TEST(SyncDirectory, SucceedsOnFolderAndFailsOnMissingOne)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::SyncDirectory(dir.Path()).Ok());
    EXPECT_FALSE(platform::SyncDirectory(dir.Path() / "missing").Ok());
}

TEST(RenameNoReplace, MovesWhenTargetIsFree)
{
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "a", "mail");

    ASSERT_TRUE(platform::RenameNoReplace(dir.Path() / "a", dir.Path() / "b").Ok());
    EXPECT_FALSE(fs::exists(dir.Path() / "a"));
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "b"), "mail");
}

// A refused rename is Permanent, and neither file changes.
TEST(RenameNoReplace, NeverReplacesAnExistingFile)
{
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "a", "new");
    WriteFile(dir.Path() / "b", "old");

    const auto result = platform::RenameNoReplace(dir.Path() / "a", dir.Path() / "b");
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Error().kind, platform::FailureKind::Permanent);
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "a"), "new");
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "b"), "old");
}

TEST(ReadFileIfExists, TellsMissingFromUnreadable)
{
    testsupport::TempDir dir;
    // The explicit length of 14 keeps the embedded NUL and the bytes after it.
    WriteFile(dir.Path() / "a", std::string("bytes\0and more", 14));

    const auto content = platform::ReadFileIfExists(dir.Path() / "a");
    ASSERT_TRUE(content.Ok() && content.Value().has_value());
    EXPECT_EQ(*content.Value(), std::string("bytes\0and more", 14));

    const auto missing = platform::ReadFileIfExists(dir.Path() / "none");
    ASSERT_TRUE(missing.Ok());
    EXPECT_FALSE(missing.Value().has_value());

    // A folder exists but cannot be read as a file, so the result is a Temporary failure rather
    // than "missing".
    const auto folder = platform::ReadFileIfExists(dir.Path());
    ASSERT_FALSE(folder.Ok());
    EXPECT_EQ(folder.Error().kind, platform::FailureKind::Temporary);
}

// Parameterized over the FIFO and /dev/zero-link cases from FifoAndDevZero.
class ReadFileIfExistsNotAFile : public testing::TestWithParam<testsupport::NotAFile> {};

// Fault guarded: a FIFO in the place of a file read so (the scheduled task's unit or cron file,
// which a scheduled run reads while it holds the single-instance lock) held the run in open()
// for good, and a link to /dev/zero grew its memory without end.
TEST_P(ReadFileIfExistsNotAFile, IsAFileThatCannotBeReadAndNothingWaits)
{
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "sorvane.timer";
    testsupport::PutNotAFile(path, GetParam().kind);

    const auto read = platform::ReadFileIfExists(path);
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.Error().kind, platform::FailureKind::Temporary);
    // The error text must be exactly the path followed by the reason given for that kind.
    EXPECT_EQ(read.Error().text, path.string() + GetParam().reason);
}

// ByLabel names each instance after its case label.
INSTANTIATE_TEST_SUITE_P(Table, ReadFileIfExistsNotAFile, testing::ValuesIn(testsupport::FifoAndDevZero()),
                         testsupport::ByLabel());
