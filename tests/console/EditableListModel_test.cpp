// The editable list box's entries and the events its page hears: selection, removal before the
// entry goes (only after Yes), addition and rename after, and the member list box's Browse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFakes.h"
#include "console/model/EditableListModel.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

// Records each event with the list's entries as they were when the page heard it.
struct RecordingPage : ListEvents {
    explicit RecordingPage(const EditableListModel*& list) : m_list(list) {}
    void OnSelectionChanged(int index) override { Record("selected", index); }
    void OnItemRemoved(int index) override { Record("removed", index); }
    void OnItemRenamed(int index) override { Record("renamed", index); }
    void OnItemAdded(int index) override { Record("added", index); }
    void Record(const std::string& kind, int index)
    {
        events.push_back(kind + " " + std::to_string(index));
        entriesAtEvent.push_back(m_list->Entries());
    }
    const EditableListModel*& m_list;
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> entriesAtEvent;
};

struct ListFixture : ::testing::Test {
    ListFixture()
    {
        for (const char* name : {"alpha", "beta", "gamma"})
            list.AddItem(name);
    }
    const EditableListModel* view = &list;
    RecordingPage page{view};
    EditableListModel list{page};
    consoletest::ScriptedPrompt prompt;
};

using EditableListTest = ListFixture;

TEST_F(EditableListTest, FillingSendsNothing)
{
    list.SelectItem(1);
    list.SetItemText(1, "b");
    list.RemoveAllItems();
    EXPECT_TRUE(page.events.empty());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), -1);
}

// A page takes a refused entry out again: entries outside the list are ignored, and the
// selection stays on the entry it was on (or none when that entry went).
TEST_F(EditableListTest, RemoveItemKeepsTheSelectionOnItsEntry)
{
    list.SelectItem(2);
    list.RemoveItem(-1);
    list.RemoveItem(3);
    EXPECT_EQ(list.Count(), 3);
    list.RemoveItem(0);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(list.Selected(), 1);
    list.RemoveItem(1);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_TRUE(page.events.empty());
}

TEST_F(EditableListTest, DeleteAnsweredNoChangesNothing)
{
    list.UserSelect(1);
    prompt.answers = {false};
    EXPECT_FALSE(list.UserDelete(prompt));
    EXPECT_EQ(prompt.asked, (std::vector<std::string>{"Really delete beta?"}));
    EXPECT_EQ(page.events, (std::vector<std::string>{"selected 1"}));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(EditableListTest, DeleteAnsweredYesTellsPageWhileEntryIsThere)
{
    list.UserSelect(1);
    prompt.answers = {true};
    EXPECT_TRUE(list.UserDelete(prompt));
    EXPECT_EQ(page.events, (std::vector<std::string>{"selected 1", "removed 1", "selected 1"}));
    EXPECT_EQ(page.entriesAtEvent[1], (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"alpha", "gamma"}));
}

// The box marks another entry after a removal; the page hears of it, or it would show nothing
// while the box marks an entry whose click (already selected) reaches no one.
TEST_F(EditableListTest, AfterDeleteThePageHearsWhichEntryIsSelected)
{
    prompt.answers = {true, true, true};
    list.UserSelect(2);
    ASSERT_TRUE(list.UserDelete(prompt));  // the last entry: the new last one is selected
    EXPECT_EQ(list.Selected(), 1);
    ASSERT_TRUE(list.UserDelete(prompt));
    ASSERT_TRUE(list.UserDelete(prompt));  // the only one left: nothing is selected
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(page.events, (std::vector<std::string>{"selected 2", "removed 2", "selected 1", "removed 1", "selected 0",
                                                     "removed 0", "selected -1"}));
    EXPECT_EQ(page.entriesAtEvent[2], (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(EditableListTest, DeleteWithoutSelectionAsksNothing)
{
    EXPECT_FALSE(list.UserDelete(prompt));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(EditableListTest, NewEntryAndRenameAfterTheChange)
{
    list.UserAdded("");
    EXPECT_TRUE(page.events.empty());  // a new entry left empty is dropped silently
    list.UserAdded("delta");
    list.UserRenamed(0, "");
    list.UserRenamed(0, "omega");
    EXPECT_EQ(page.events, (std::vector<std::string>{"added 3", "renamed 0"}));
    EXPECT_EQ(page.entriesAtEvent[0].back(), "delta");
    EXPECT_EQ(page.entriesAtEvent[1].front(), "omega");
}

struct BrowseCase {
    const char* label;
    bool multi;
    int count;
    int selected;
    int picks;
    BrowseAction action;
    int index;
};

class BrowseDecisionTest : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseDecisionTest, AppendOrReplace)
{
    const BrowseCase& c = GetParam();
    const BrowseDecision decision = DecideBrowse(c.multi, c.count, c.selected, c.picks);
    EXPECT_EQ(decision.action, c.action);
    EXPECT_EQ(decision.index, c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Picks, BrowseDecisionTest,
    ::testing::Values(BrowseCase{"MultiThreeOnSelectedAppends", true, 3, 1, 3, BrowseAction::Append, 3},
                      BrowseCase{"MultiOneOnSelectedReplaces", true, 3, 1, 1, BrowseAction::Replace, 1},
                      BrowseCase{"MultiOneAtEndAppends", true, 3, 3, 1, BrowseAction::Append, 3},
                      BrowseCase{"MultiNoneAppendsNothingAtEnd", true, 3, 1, 0, BrowseAction::Append, 3},
                      BrowseCase{"MultiOneNothingSelectedAppends", true, 3, -1, 1, BrowseAction::Append, 3},
                      BrowseCase{"SingleOnSelectedReplaces", false, 3, 2, 1, BrowseAction::Replace, 2},
                      BrowseCase{"SingleAtEndAppends", false, 3, 3, 1, BrowseAction::Append, 3},
                      BrowseCase{"SingleEmptyListAppends", false, 0, 0, 1, BrowseAction::Append, 0}),
    testsupport::ByLabel());

TEST_F(EditableListTest, MultiPickOfThreeAppendsWithOneEvent)
{
    list.SelectItem(1);
    list.ApplyPicks(true, {"u1", "u2", "u3"});
    EXPECT_EQ(page.events, (std::vector<std::string>{"added 3"}));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"alpha", "beta", "gamma", "u1", "u2", "u3"}));
    EXPECT_EQ(list.Selected(), 1);
}

TEST_F(EditableListTest, PickOfOneReplacesSelected)
{
    list.SelectItem(1);
    list.ApplyPicks(true, {"u1"});
    list.SelectItem(0);
    list.ApplyPicks(false, {"u2"});
    EXPECT_EQ(page.events, (std::vector<std::string>{"renamed 1", "renamed 0"}));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"u2", "u1", "gamma"}));
}

// OK in the single pick without a selection returns "", as may an account without a
// destination: no empty entry is added and no entry is wiped.
TEST_F(EditableListTest, PicksWithoutTextChangeNothing)
{
    list.SelectItem(1);
    list.ApplyPicks(false, {""});
    list.ApplyPicks(true, {""});
    list.SelectItem(-1);
    list.ApplyPicks(false, {""});
    EXPECT_TRUE(page.events.empty());
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    list.SelectItem(1);
    list.ApplyPicks(true, {"u1", "", "u2"});
    EXPECT_EQ(page.events, (std::vector<std::string>{"added 3"}));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"alpha", "beta", "gamma", "u1", "u2"}));
}

TEST_F(EditableListTest, SinglePickAtEndAppendsAndSelects)
{
    list.SelectItem(-1);
    list.ApplyPicks(false, {"u1"});
    EXPECT_EQ(page.events, (std::vector<std::string>{"added 3"}));
    EXPECT_EQ(list.Selected(), 3);
}

}  // namespace
