/*
 * Tests the mailing lists page. It links two EditableListModel boxes, one of list names and one of
 * the selected list's members, to the configuration's linked lists of MailingList and
 * MailingListAddress. The fixture fills the configuration first, then calls InitialUpdate, then
 * AttachLists hands the page both models. Each model is built on the page's ListsEvents or
 * MembersEvents, and its User* calls stand in for the user. Each test then walks the
 * configuration's next pointers to check what was stored, removed or renamed, and counts the
 * prompt's messages for refused input.
 */
#include "console/model/CViewSettingsReceiveMailinglists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "config/CMasterConfig.h"

using namespace console;

namespace {

using Texts = std::vector<std::string>;

// Two lists: team@example.org with two members, news@example.org with one.
class MailingListsPageTest : public ::testing::Test {
protected:
    MailingListsPageTest()
    {
        MailingList* team = config.AddMailingList("team@example.org");
        config.AddMailingListAddress("ann@example.org", team);
        config.AddMailingListAddress("bob@example.org", team);
        MailingList* news = config.AddMailingList("news@example.org");
        config.AddMailingListAddress("cat@example.org", news);
        page.InitialUpdate();
        // After this the lists box shows both names, and the members box stays empty until a list
        // is selected.
        page.AttachLists(lists, members);
    }
    Texts Names() const
    {
        Texts names;
        // Follows next from the configuration's head pointer, so names come in stored order.
        for (const MailingList* list = config.m_mailingLists; list != nullptr; list = list->next)
            names.push_back(list->name);
        return names;
    }
    Texts Addresses(const std::string& name) const
    {
        Texts addresses;
        const MailingList* list = config.FindMailingList(name);
        // An unknown name yields an empty vector, because a null list starts the walk at nullptr.
        for (const MailingListAddress* address = list != nullptr ? list->first : nullptr; address != nullptr;
             address = address->next)
            addresses.push_back(address->address);
        return addresses;
    }
    // Unlike Addresses, this dereferences the lookup directly, so the name must exist.
    int Count(const std::string& name) const { return config.FindMailingList(name)->count; }

    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    consoletest::ScriptedPrompt prompt;
    CViewSettingsReceiveMailinglists page{config, prompt};
    // Declared after page, so ListsEvents and MembersEvents can be taken from it when the models
    // are built.
    EditableListModel lists{page.ListsEvents()};
    EditableListModel members{page.MembersEvents()};
};

TEST_F(MailingListsPageTest, SelectingAListShowsExactlyItsMembers)
{
    EXPECT_EQ(lists.Entries(), (Texts{"team@example.org", "news@example.org"}));
    EXPECT_TRUE(members.Entries().empty());
    EXPECT_FALSE(page.CanAddMembers());
    lists.UserSelect(1);
    EXPECT_EQ(members.Entries(), (Texts{"cat@example.org"}));
    lists.UserSelect(0);
    EXPECT_EQ(members.Entries(), (Texts{"ann@example.org", "bob@example.org"}));
    // -1 clears the selection: the members box empties and adding members is off again.
    lists.UserSelect(-1);
    EXPECT_TRUE(members.Entries().empty());
    EXPECT_FALSE(page.CanAddMembers());
}

TEST_F(MailingListsPageTest, RemovingAListThenRenamingAMemberTouchesOnlyLiveEntries)
{
    // One yes answer for the confirmation that deleting the list asks for.
    prompt.answers = {true};
    lists.UserSelect(0);
    // A member selection from the list about to be removed is left behind; the later rename must
    // act on the new list's members only.
    members.UserSelect(1);
    ASSERT_TRUE(lists.UserDelete(prompt));
    EXPECT_EQ(Names(), (Texts{"news@example.org"}));
    // The box now selects the list that took the removed one's place, and shows its members.
    EXPECT_EQ(lists.Selected(), 0);
    EXPECT_EQ(members.Entries(), (Texts{"cat@example.org"}));
    members.UserRenamed(0, "dan@example.org");
    EXPECT_EQ(Addresses("news@example.org"), (Texts{"dan@example.org"}));
    EXPECT_EQ(config.m_bModified, 1);
}

TEST_F(MailingListsPageTest, RemovingTheLastListLeavesNoSelectionAndNothingToAddTo)
{
    // Two confirmations, one per list removed; after index 1 goes, the remaining list is at index
    // 0.
    prompt.answers = {true, true};
    lists.UserSelect(1);
    ASSERT_TRUE(lists.UserDelete(prompt));
    lists.UserSelect(0);
    ASSERT_TRUE(lists.UserDelete(prompt));
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(page.CanAddMembers());
    // With no list left, an added member is neither shown nor stored.
    members.UserAdded("eve@example.org");
    EXPECT_TRUE(members.Entries().empty());
}

TEST_F(MailingListsPageTest, AMemberAddedWithNoListSelectedIsNotStored)
{
    members.UserAdded("eve@example.org");
    // Picked addresses with no list selected are dropped, and the modified flag stays 0.
    members.ApplyPicks(true, {"fay@example.org", "gus@example.org"});
    EXPECT_TRUE(members.Entries().empty());
    EXPECT_EQ(Addresses("team@example.org"), (Texts{"ann@example.org", "bob@example.org"}));
    EXPECT_EQ(Addresses("news@example.org"), (Texts{"cat@example.org"}));
    EXPECT_EQ(config.m_bModified, 0);
}

TEST_F(MailingListsPageTest, ImportingThreeMembersStoresAllThreeInTheSelectedList)
{
    lists.UserSelect(1);
    members.ApplyPicks(true, {"dan@example.org", "eve@example.org", "fay@example.org"});
    const Texts expected = {"cat@example.org", "dan@example.org", "eve@example.org", "fay@example.org"};
    EXPECT_EQ(Addresses("news@example.org"), expected);
    EXPECT_EQ(members.Entries(), expected);
    // The list's count follows its members: one existing plus three imported gives 4.
    EXPECT_EQ(Count("news@example.org"), 4);
    EXPECT_EQ(config.m_bModified, 1);
}

TEST_F(MailingListsPageTest, AnInvalidImportedMemberIsRefusedAndTheNextOneStillStored)
{
    lists.UserSelect(1);
    // The invalid middle entry shows one message, and the import goes on to store the entry after
    // it.
    members.ApplyPicks(true, {"dan@example.org", "no address", "fay@example.org"});
    EXPECT_EQ(Addresses("news@example.org"), (Texts{"cat@example.org", "dan@example.org", "fay@example.org"}));
    EXPECT_EQ(members.Entries(), Addresses("news@example.org"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Please specify a valid email address.");
}

TEST_F(MailingListsPageTest, RemovingAMemberRemovesTheEntryTheBoxNamesOnce)
{
    lists.UserSelect(0);
    members.UserAdded("ANN@example.org");  // the same address in another case
    prompt.answers = {true};
    // Index 2 is the entry just added as ANN. Removing it must remove that entry and leave the
    // earlier ann that matches it when case is ignored, so the count goes back to 2.
    members.UserSelect(2);
    ASSERT_TRUE(members.UserDelete(prompt));
    EXPECT_EQ(Addresses("team@example.org"), (Texts{"ann@example.org", "bob@example.org"}));
    EXPECT_EQ(Count("team@example.org"), 2);
    // A member added next, without selecting the list again, goes to the same list.
    members.UserAdded("eve@example.org");
    EXPECT_EQ(Addresses("team@example.org"), (Texts{"ann@example.org", "bob@example.org", "eve@example.org"}));
}

TEST_F(MailingListsPageTest, InvalidNamesAreRefusedAndTheBoxShowsTheStoredState)
{
    // An invalid new list name is not added, and the box still shows the stored two.
    lists.UserAdded("no-at-sign");
    EXPECT_EQ(lists.Entries(), (Texts{"team@example.org", "news@example.org"}));
    lists.UserSelect(0);
    // After a refused rename, the box shows the stored text again, for lists and members alike.
    lists.UserRenamed(0, "not valid");
    EXPECT_EQ(lists.Entries()[0], "team@example.org");
    EXPECT_EQ(Names()[0], "team@example.org");
    members.UserRenamed(1, "bob at example");
    EXPECT_EQ(members.Entries()[1], "bob@example.org");
    EXPECT_EQ(Addresses("team@example.org")[1], "bob@example.org");
    // One message for each of the three refused edits: the list add, the list rename and the
    // member rename.
    EXPECT_EQ(prompt.shown.size(), 3u);
    // A renamed list stays selected: members still go to it.
    lists.UserRenamed(0, "staff@example.org");
    members.UserAdded("eve@example.org");
    EXPECT_EQ(Addresses("staff@example.org").back(), "eve@example.org");
}

TEST_F(MailingListsPageTest, ANewListBecomesTheSelectedOne)
{
    // A new list is appended at the end and selected, so the members box is empty and a member
    // added next goes to it.
    lists.UserAdded("sales@example.org");
    EXPECT_EQ(Names().back(), "sales@example.org");
    EXPECT_TRUE(members.Entries().empty());
    members.UserAdded("hal@example.org");
    EXPECT_EQ(Addresses("sales@example.org"), (Texts{"hal@example.org"}));
}

// Events naming no entry (nothing selected, past the end of either box) and a selection past the
// end followed by the member buttons: nothing is stored, removed or renamed.
TEST_F(MailingListsPageTest, IndexesOutsideTheBoxesChangeNothing)
{
    lists.UserSelect(0);
    // -1 is nothing selected; 2 is one past the end of the lists box and past team's two members;
    // 9 is far past both.
    for (int index : {-1, 2, 9}) {
        SCOPED_TRACE(index);
        for (ListEvents* events : {&page.ListsEvents(), &page.MembersEvents()}) {
            events->OnItemRemoved(index);
            events->OnItemRenamed(index);
            events->OnItemAdded(index);
        }
    }
    // A selection past the end leaves no list to add to, so Delete in the members box does nothing
    // and picks are dropped.
    lists.UserSelect(5);
    EXPECT_FALSE(page.CanAddMembers());
    EXPECT_FALSE(members.UserDelete(prompt));
    members.ApplyPicks(true, {"fay@example.org"});
    EXPECT_TRUE(members.Entries().empty());
    EXPECT_EQ(Names(), (Texts{"team@example.org", "news@example.org"}));
    EXPECT_EQ(Addresses("team@example.org"), (Texts{"ann@example.org", "bob@example.org"}));
    EXPECT_EQ(Addresses("news@example.org"), (Texts{"cat@example.org"}));
    EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace
