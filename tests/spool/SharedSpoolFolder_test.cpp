// Two accounts of one configuration whose spool folders are one folder, however their folder
// texts spell it.
#include "spool/SharedSpoolFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/CMasterConfig.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct SharedCase {
    const char* label;
    const char* otherDatadir;  // "<data>" stands for the data folder (ending with '/')
    bool shared;
};

std::string Expanded(const std::string& text, const std::string& dataFolder)
{
    const std::string mark = "<data>";
    const size_t at = text.find(mark);
    return at == std::string::npos ? text : text.substr(0, at) + dataFolder + text.substr(at + mark.size());
}

TEST(SharedSpoolFolder, SameFolderAfterResolvingLinksAndSlashesIsFound)
{
    testsupport::TempDir data;
    const std::string dataFolder = data.Folder();
    fs::create_directories(dataFolder + "sales");
    fs::create_directory_symlink(dataFolder + "sales", dataFolder + "sales-link");
    const SharedCase cases[] = {
        {"the same folder text", "<data>sales", true},
        {"a trailing slash", "<data>sales/", true},
        {"two trailing slashes", "<data>sales//", true},
        {"a bare name below the data folder", "sales", true},
        {"a link to the folder", "<data>sales-link", true},
        {"a dot and a dot-dot", "<data>./other/../sales", true},
        {"a folder of its own", "<data>backup", false},
        {"a folder below the other", "<data>sales/backup", false},
        {"a name that differs in case", "<data>Sales", false},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.label);
        CMasterConfig config;
        config.m_strDataFolder = dataFolder;
        ASSERT_TRUE(config.AddAccount("sales").Ok());
        CAccounts& backup = *config.AddAccount("backup").Value();
        backup.datadir = Expanded(c.otherDatadir, dataFolder);
        const auto shared = FindSharedSpoolFolder(config.m_accounts, dataFolder);
        ASSERT_EQ(shared.has_value(), c.shared);
        if (!shared)
            continue;
        EXPECT_EQ(shared->firstAccount, "sales");
        EXPECT_EQ(shared->secondAccount, "backup");
        EXPECT_EQ(shared->folder, fs::canonical(dataFolder + "sales").string() + "/");
    }
}

// Fault guarded: a link to another account's folder that the first run had not created yet was
// compared by its own name, so the first run received both accounts into one folder and only
// the second run refused. Links are followed as far as they lead, whether their target exists
// or not; "alice" is the folder no run has created yet.
TEST(SharedSpoolFolder, LinkToAFolderNotCreatedYetIsFollowed)
{
    testsupport::TempDir data;
    const std::string dataFolder = data.Folder();
    const fs::path d = data.Path();
    fs::create_directory_symlink(d / "alice", d / "bob");
    fs::create_directory_symlink("alice", d / "relative");
    fs::create_directory_symlink(d / "chain-2", d / "chain-1");
    fs::create_directory_symlink("bob", d / "chain-2");
    fs::create_directories(d / "nest" / "inner");
    fs::create_directory_symlink(d / "nest" / "inner", d / "inner");
    fs::create_directory_symlink(d / "archive" / "alice", d / "elsewhere");
    fs::create_directory_symlink(d / "loop-2", d / "loop-1");
    fs::create_directory_symlink("loop-1", d / "loop-2");
    const SharedCase cases[] = {
        {"a link to the folder not created yet", "<data>bob", true},
        {"that link with a trailing slash", "<data>bob/", true},
        {"a relative link", "<data>relative", true},
        {"a chain of links ending in a link to the folder", "<data>chain-1", true},
        {"a dot-dot after a link climbs from the link's target", "<data>inner/../../alice", true},
        {"a dot-dot after the folder not created yet", "<data>alice/x/..", true},
        {"a link to a folder of that name elsewhere", "<data>elsewhere", false},
        {"a dot-dot after a link to another folder", "<data>inner/../alice", false},
        {"a loop of links", "<data>loop-1", false},
        {"a folder below a loop of links", "<data>loop-2/alice", false},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.label);
        CMasterConfig config;
        config.m_strDataFolder = dataFolder;
        ASSERT_TRUE(config.AddAccount("alice").Ok());
        config.AddAccount("other").Value()->datadir = Expanded(c.otherDatadir, dataFolder);
        const auto shared = FindSharedSpoolFolder(config.m_accounts, dataFolder);
        ASSERT_EQ(shared.has_value(), c.shared);
        if (shared) {
            EXPECT_EQ(shared->folder, fs::canonical(d).string() + "/alice/");
        }
    }
    EXPECT_FALSE(fs::exists(d / "alice")) << "the check creates nothing";
}

// Two spellings of one loop of links name one folder that can never be created: compared by
// their text, they are one folder.
TEST(SharedSpoolFolder, LoopOfLinksIsComparedByItsText)
{
    testsupport::TempDir data;
    fs::create_directory_symlink(data.Path() / "loop", data.Path() / "loop");
    CMasterConfig config;
    config.m_strDataFolder = data.Folder();
    config.AddAccount("sales").Value()->datadir = data.Folder() + "loop";
    config.AddAccount("backup").Value()->datadir = data.Folder() + "./loop/";
    const auto shared = FindSharedSpoolFolder(config.m_accounts, data.Folder());
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->folder, data.Folder() + "loop/");
}

// A folder that does not exist yet (the first run creates it) is compared by its text.
TEST(SharedSpoolFolder, FoldersNotCreatedYetAreComparedByTheirResolvedText)
{
    testsupport::TempDir data;
    CMasterConfig config;
    config.m_strDataFolder = data.Folder();
    for (const char* name : {"sales", "support", "backup"})
        ASSERT_TRUE(config.AddAccount(name).Ok());
    EXPECT_FALSE(FindSharedSpoolFolder(config.m_accounts, data.Folder()).has_value());
    config.m_accounts[2]->datadir = data.Folder() + "support/";
    const auto shared = FindSharedSpoolFolder(config.m_accounts, data.Folder());
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->firstAccount, "support");
    EXPECT_EQ(shared->secondAccount, "backup");
}

}  // namespace
