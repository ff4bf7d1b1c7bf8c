// The member dialogs' tree from the accounts, the multiple pick's checked texts and "Select all".
#include <gtest/gtest.h>

#include <memory>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "config/CMasterConfig.h"
#include "console/model/CMemberTreeModel.h"

using namespace console;

namespace {

// One single account (destination "sales@example.com") and the domain account Office with the
// members a and b, in this order.
struct MemberTreeTest : ::testing::Test {
    MemberTreeTest()
    {
        CMasterConfig& config = fixture.config;
        config.AddAccount("sales").Value()->dest = "sales@example.com";
        CAccounts* office = config.AddAccount("Office").Value();
        office->m_bDomainAccount = 1;
        office->dest = "office.example.com";
        office->m_members.push_back(std::make_unique<DomainMember>("A", "a@office.example.com"));
        office->m_members.push_back(std::make_unique<DomainMember>("B", "b@office.example.com"));
        // The tree is built once here, after both accounts and their members are in place, so each
        // test starts from the same two top-level entries.
        tree = CMemberTreeModel::FromAccounts(config);
    }
    consoletest::PageFixture fixture;
    CMemberTreeModel tree;
};

TEST_F(MemberTreeTest, AccountsInConfigurationOrderWithMembersUnderTheirGroup)
{
    // A single account's entry shows its destination address and has no children. A domain account
    // shows its name as a group, with each member's address as a child in the order the members
    // were added.
    const auto& entries = tree.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "sales@example.com");
    EXPECT_FALSE(entries[0].group);
    EXPECT_TRUE(entries[0].children.empty());
    EXPECT_EQ(entries[1].text, "Office");
    EXPECT_TRUE(entries[1].group);
    ASSERT_EQ(entries[1].children.size(), 2u);
    EXPECT_EQ(entries[1].children[0].text, "a@office.example.com");
    EXPECT_EQ(entries[1].children[1].text, "b@office.example.com");
}

TEST_F(MemberTreeTest, CheckedTextsInTreeOrder)
{
    // The child is checked before its group, yet CheckedTexts lists the group first, so the order
    // comes from the tree and not from the order of checking.
    tree.Entries()[1].children[0].checked = true;
    tree.Entries()[1].checked = true;
    EXPECT_EQ(tree.CheckedTexts(), (std::vector<std::string>{"Office", "a@office.example.com"}));
}

TEST_F(MemberTreeTest, SelectAllTwiceChecksAllThenClearsAll)
{
    // With only one child checked, the first SelectAll checks every entry and child. The second,
    // with everything checked, clears them all.
    tree.Entries()[1].children[1].checked = true;
    tree.SelectAll();
    EXPECT_EQ(tree.CheckedTexts(), (std::vector<std::string>{"sales@example.com", "Office", "a@office.example.com",
                                                             "b@office.example.com"}));
    tree.SelectAll();
    EXPECT_TRUE(tree.CheckedTexts().empty());
}

TEST(MemberTreeAddressesTest, DirectoryUsersAreTopLevelEntries)
{
    // FromAddresses makes one flat entry per address, in the given order, with no groups.
    CMemberTreeModel tree = CMemberTreeModel::FromAddresses({"x@example.com", "y@example.com"});
    tree.SelectAll();
    EXPECT_EQ(tree.CheckedTexts(), (std::vector<std::string>{"x@example.com", "y@example.com"}));
    // A default-built model has no entries, so SelectAll must do nothing, and CheckedTexts stays
    // empty.
    CMemberTreeModel empty;
    empty.SelectAll();  // nothing to check; no first entry to read
    EXPECT_TRUE(empty.CheckedTexts().empty());
}

}  // namespace
