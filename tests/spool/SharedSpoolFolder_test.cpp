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
