/*
 * Exercises a temporary file that is created in a given folder under a name marked by a hint,
 * written, and then either committed to a final name or removed when it goes out of scope.
 * CommitReplacing puts the file over an existing one. CommitNoReplace asks a naming function for
 * candidate names and takes the first free one. Each test checks the folder's entries afterwards,
 * so a temporary file left behind makes it fail.
 */
#include "platform/TempFile.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Creates a temporary file with the hint "test" and the given bytes, then returns the file moved
// out of the result. The EXPECTs report a failure but do not stop the test.
platform::TempFile CreateWith(const fs::path& folder, const std::string& bytes)
{
    platform::Result<platform::TempFile> file = platform::TempFile::Create(folder, "test");
    EXPECT_TRUE(file.Ok());
    EXPECT_TRUE(file.Value().Write(bytes).Ok());
    return std::move(file).Value();
}

std::string Numbered(int n)
{
    // Candidate name for the n-th try of CommitNoReplace: 1 gives mail.eml, 2 gives mail_2.eml and
    // 3 gives mail_3.eml.
    return n == 1 ? "mail.eml" : "mail_" + std::to_string(n) + ".eml";
}

}  // namespace

TEST(TempFile, IsCreatedPrivateUnderARecognisedNameAndRemovedUnlessCommitted)
{
    testsupport::TempDir dir;
    fs::path tempPath;
    {
        platform::TempFile file = CreateWith(dir.Path(), "half a mail");
        tempPath = file.Path();
        EXPECT_EQ(tempPath.parent_path(), dir.Path());
        EXPECT_TRUE(platform::IsTempFileName(tempPath.filename().string()));
        // Known by its hint as well, and by that hint only.
        EXPECT_TRUE(platform::IsTempFileNameFor(tempPath.filename().string(), "test"));
        // A hint that is only a prefix of the real one must not match, and neither must a name
        // with a character added after it.
        EXPECT_FALSE(platform::IsTempFileNameFor(tempPath.filename().string(), "tes"));
        EXPECT_FALSE(platform::IsTempFileNameFor(tempPath.filename().string() + "x", "test"));
        struct stat info {};
        ASSERT_EQ(::stat(tempPath.c_str(), &info), 0);
        // Only the permission bits are compared: 0600 is read and write for the owner and nothing
        // for anyone else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(file.Size(), 11);
    }
    // Leaving the scope without a commit removed the file.
    EXPECT_FALSE(fs::exists(tempPath));
    EXPECT_TRUE(testsupport::FolderEntries(dir.Path()).empty());
    EXPECT_FALSE(platform::IsTempFileName("Master.xml"));
}

TEST(TempFile, CreateInAMissingFolderFailsWithThePath)
{
    testsupport::TempDir dir;
    const auto file = platform::TempFile::Create(dir.Path() / "missing", "x");
    ASSERT_FALSE(file.Ok());
    EXPECT_EQ(file.Error().kind, platform::FailureKind::Temporary);
    EXPECT_NE(file.Error().text.find("missing"), std::string::npos);
}

TEST(TempFile, CommitReplacingPutsTheNewContentInPlace)
{
    testsupport::TempDir dir;
    testsupport::WriteFileText(dir.Path() / "Master.xml", "old");
    platform::TempFile file = CreateWith(dir.Path(), "new");
    ASSERT_TRUE(file.CommitReplacing(dir.Path() / "Master.xml").Ok());
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "Master.xml"), "new");
    EXPECT_EQ(testsupport::FolderEntries(dir.Path()), std::vector<std::string>{"Master.xml"});
}

// "mail.eml" and "mail_2.eml" are taken.
class TempFileNoReplace : public ::testing::Test {
protected:
    TempFileNoReplace()
    {
        testsupport::WriteFileText(m_dir.Path() / "mail.eml", "first");
        testsupport::WriteFileText(m_dir.Path() / "mail_2.eml", "second");
    }

    void ExpectTakenFilesKept() const
    {
        EXPECT_EQ(testsupport::ReadFileText(m_dir.Path() / "mail.eml"), "first");
        EXPECT_EQ(testsupport::ReadFileText(m_dir.Path() / "mail_2.eml"), "second");
    }

    testsupport::TempDir m_dir;
};

TEST_F(TempFileNoReplace, TakesTheFirstFreeName)
{
    platform::TempFile file = CreateWith(m_dir.Path(), "third");
    const auto committed = file.CommitNoReplace(Numbered, 10);
    ASSERT_TRUE(committed.Ok()) << committed.Error().text;
    EXPECT_EQ(committed.Value(), m_dir.Path() / "mail_3.eml");
    EXPECT_EQ(testsupport::ReadFileText(m_dir.Path() / "mail_3.eml"), "third");
    ExpectTakenFilesKept();
    EXPECT_EQ(testsupport::FolderEntries(m_dir.Path()),
              (std::vector<std::string>{"mail.eml", "mail_2.eml", "mail_3.eml"}));
}

TEST_F(TempFileNoReplace, GivesUpWhenEveryNameIsTakenAndLeavesNoTemp)
{
    {
        platform::TempFile file = CreateWith(m_dir.Path(), "third");
        // A limit of 2 tries only mail.eml and mail_2.eml, which are both taken, so the commit
        // fails and its error names the first candidate.
        const auto committed = file.CommitNoReplace(Numbered, 2);
        ASSERT_FALSE(committed.Ok());
        EXPECT_NE(committed.Error().text.find("mail.eml"), std::string::npos);
    }
    ExpectTakenFilesKept();
    // Once the block has ended, only the two taken files remain, so the temporary from the failed
    // commit is gone as well.
    EXPECT_EQ(testsupport::FolderEntries(m_dir.Path()), (std::vector<std::string>{"mail.eml", "mail_2.eml"}));
}
