// Who may use a data folder: the mode bits for owner, group and others, search rights on the
// levels above, and root only in a folder root owns. Folders are given away with chown (the
// tests run as root).
#include "platform/FolderAccess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/TempDir.h"

namespace {

using platform::Credentials;
namespace fs = std::filesystem;

constexpr uid_t kOwner = 4101;
constexpr gid_t kGroup = 4102;

struct AccessCase {
    const char* label;
    fs::perms mode;      // of the data folder, owned by kOwner:kGroup
    fs::perms parent;    // of the level above it, owned by root
    Credentials who;
    const char* refusal;  // part of the failure text; null when allowed
};

const AccessCase kCases[] = {
    {"OwnerWithRights", fs::perms::owner_all, fs::perms::owner_all | fs::perms::others_exec, {kOwner, 1, {}, "own"}, nullptr},
    {"OwnerReadOnly", fs::perms::owner_read | fs::perms::owner_exec, fs::perms::others_exec, {kOwner, 1, {}, "own"},
     "user 'own' cannot write the data folder "},
    {"GroupMemberBySupplementaryGroup", fs::perms::owner_all | fs::perms::group_all, fs::perms::others_exec,
     {4200, 1, {kGroup}, "member"}, nullptr},
    {"GroupMemberWithoutGroupWrite", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
     fs::perms::others_exec, {4200, kGroup, {}, "member"}, "user 'member' cannot write"},
    {"OtherUserOnAnOpenFolder", fs::perms::all, fs::perms::others_exec, {4300, 1, {}, "other"}, nullptr},
    {"OtherUserWithoutSearchAbove", fs::perms::all, fs::perms::owner_all, {4300, 1, {}, "other"}, "(no access to "},
    {"RootOnAFolderOfAnotherUser", fs::perms::all, fs::perms::owner_all, {0, 0, {}, "root"}, "belongs to user '4101'"},
};

class DataFolderAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(DataFolderAccess, FollowsTheModeBitsAndRefusesRootOnAnotherUsersFolder)
{
    const AccessCase& c = GetParam();
    testsupport::TempDir temp;
    const fs::path folder = temp.Path() / "data";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), kOwner, kGroup), 0);
    fs::permissions(folder, c.mode);
    fs::permissions(temp.Path(), c.parent);

    const auto checked = platform::CheckCanUseDataFolder(c.who, folder.string() + "/");
    if (c.refusal == nullptr) {
        EXPECT_TRUE(checked.Ok()) << checked.Error().text;
        return;
    }
    ASSERT_FALSE(checked.Ok());
    EXPECT_NE(checked.Error().text.find(c.refusal), std::string::npos) << checked.Error().text;
    EXPECT_NE(checked.Error().text.find(folder.string()), std::string::npos) << checked.Error().text;
}

INSTANTIATE_TEST_SUITE_P(Table, DataFolderAccess, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AccessCase>& param) { return std::string(param.param.label); });

TEST(DataFolderAccess, RootMayUseAFolderRootOwns)
{
    testsupport::TempDir temp;
    EXPECT_TRUE(platform::CheckCanUseDataFolder({0, 0, {}, "root"}, temp.Folder()).Ok());
}

TEST(DataFolderAccess, UserLookupKnowsRootAndNotAMadeUpName)
{
    const auto root = platform::CredentialsOfUser("root");
    ASSERT_TRUE(root.Ok());
    ASSERT_TRUE(root.Value().has_value());
    EXPECT_EQ(root.Value()->uid, 0u);
    const auto missing = platform::CredentialsOfUser("no-such-user-5e1d");
    ASSERT_TRUE(missing.Ok());
    EXPECT_FALSE(missing.Value().has_value());
}

}  // namespace
