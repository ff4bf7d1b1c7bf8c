/*
 * Tests OpenFolder, which holds an opened folder. OpenChildNoFollow opens or creates a named child
 * and refuses a symbolic link at that name. A TempFile is then created in the opened handle and
 * committed under a new name with CommitNoReplace. The tests check that nothing is ever written
 * into the folder a link could point to, and that a commit still lands in the opened folder after
 * its path has been moved.
 */
#include "platform/OpenFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TempFile.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// setUp is passed to SetUpChild; create asks OpenChildNoFollow to make a missing child; opens is
// whether it should succeed.
struct ChildCase {
    const char* label;
    const char* setUp;  // what is at the child's name: "none", "folder", "file", "link to folder", "dangling link"
    bool create;
    bool opens;
};

// Links point into "elsewhere", so any write that followed a link would show up there. "none", and
// any unknown kind, leave the name empty.
void SetUpChild(const fs::path& parent, const fs::path& elsewhere, const std::string& kind)
{
    const fs::path child = parent / "Attachments";
    if (kind == "folder")
        fs::create_directory(child);
    else if (kind == "file")
        testsupport::WriteFileText(child, "x");
    else if (kind == "link to folder")
        fs::create_directory_symlink(elsewhere, child);
    else if (kind == "dangling link")
        fs::create_directory_symlink(elsewhere / "missing", child);
}

}  // namespace

// A symbolic link at the child's name is refused, never followed and never replaced by a
// created folder; a missing child is created only when asked.
TEST(OpenFolder, ChildIsOpenedWithoutFollowingALink)
{
    const ChildCase cases[] = {
        {"existing folder", "folder", false, true},  {"missing, created", "none", true, true},
        {"missing, not created", "none", false, false}, {"a file", "file", true, false},
        {"link to a folder", "link to folder", true, false}, {"dangling link", "dangling link", true, false},
    };
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh TempDir, so the setups cannot leak into one another.
        testsupport::TempDir dir;
        const fs::path parent = dir.Path() / "account";
        const fs::path elsewhere = dir.Path() / "elsewhere";
        fs::create_directories(parent);
        fs::create_directories(elsewhere);
        SetUpChild(parent, elsewhere, c.setUp);

        const auto account = platform::OpenFolder::Open(parent);
        ASSERT_TRUE(account.Ok());
        // 0700 is the mode used if the child has to be created.
        const auto child = account.Value().OpenChildNoFollow("Attachments", c.create, 0700);
        EXPECT_EQ(child.Ok(), c.opens);
        if (child.Ok()) {
            EXPECT_EQ(child.Value().Path(), parent / "Attachments");
            auto file = platform::TempFile::CreateIn(child.Value(), "t");
            ASSERT_TRUE(file.Ok());
            ASSERT_TRUE(file.Value().Write("data").Ok());
            // The name generator ignores its argument and always returns "a.bin".
            ASSERT_TRUE(file.Value().CommitNoReplace([](int) { return std::string("a.bin"); }, 1).Ok());
            EXPECT_EQ(testsupport::ReadFileText(parent / "Attachments" / "a.bin"), "data");
        } else {
            EXPECT_NE(child.Error().text.find((parent / "Attachments").string()), std::string::npos);
            // Both link cases must say in the error that the link was not followed.
            if (std::string(c.setUp).find("link") != std::string::npos) {
                EXPECT_NE(child.Error().text.find("is a symbolic link, not followed"), std::string::npos);
            }
        }
        // Checked for every case, so a write through a link fails whichever case caused it.
        EXPECT_TRUE(testsupport::FolderEntries(elsewhere).empty()) << "written through a link";
    }
}

// The file lands in the folder that was opened, even when its path now leads elsewhere.
TEST(OpenFolder, TempFileStaysInTheOpenedFolderWhenThePathChanges)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.Path() / "first");
    const auto folder = platform::OpenFolder::Open(dir.Path() / "first");
    ASSERT_TRUE(folder.Ok());
    auto file = platform::TempFile::CreateIn(folder.Value(), "t");
    ASSERT_TRUE(file.Ok());
    ASSERT_TRUE(file.Value().Write("data").Ok());
    // After the move, "first" becomes a link to "other", which does not exist. A commit that went
    // by path would end up there instead of in "moved".
    fs::rename(dir.Path() / "first", dir.Path() / "moved");
    fs::create_directory_symlink(dir.Path() / "other", dir.Path() / "first");
    ASSERT_TRUE(file.Value().CommitNoReplace([](int) { return std::string("a.bin"); }, 1).Ok());
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "moved" / "a.bin"), "data");
    EXPECT_FALSE(fs::exists(dir.Path() / "other"));
}
