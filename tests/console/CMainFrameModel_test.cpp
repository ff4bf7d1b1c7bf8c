/*
 * These tests drive the console's main frame model through command ids and check which page is
 * shown, which bars and panes go with it, and how the receive sub-views are remembered. They also
 * cover how the account tasks open the mail report for one account and source, and what the status
 * bar's text pane says. Every case runs over a fake backend, a scripted prompt that records its
 * questions, and a status pane that records each task text. Views must exist before anything is
 * shown: status texts sent earlier are dropped, and CreateViews shows Home once.
 */
#include "console/model/CMainFrameModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

class MainFrameModelTest : public ::testing::Test {
protected:
    // CreateViews runs in the constructor, so every test starts on Home with all views built and
    // each already shown once.
    MainFrameModelTest() { frame.CreateViews(); }

    CFormViewEx* Shown() const { return frame.ShownPage(); }

    consoletest::FakeBackendPageFixture fixture;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    CMainFrameModel frame{fixture.config, fixture.backend, prompt, pane};
};

TEST_F(MainFrameModelTest, StartsOnHomeWithEveryPageFilledOnce)
{
    EXPECT_EQ(frame.CurrentView(), 1);
    EXPECT_EQ(frame.CaptionCommand(), ID_VIEW_HOME);
    EXPECT_EQ(frame.CurrentReceiveView(), 1);
    EXPECT_TRUE(frame.PaneMessages());
    // A view's index is its command id minus kViewCommandBase. Indices 0, 2, 3 and 13 have no
    // page, and slot 7 holds whichever receive sub-view is current, ReceiveView(1) at the start.
    for (int index : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}) {
        ASSERT_NE(frame.View(index), nullptr) << index;
        EXPECT_TRUE(frame.View(index)->IsInitialised()) << index;
    }
    for (int index : {0, 2, 3, 13})
        EXPECT_EQ(frame.View(index), nullptr) << index;
    EXPECT_EQ(frame.View(7), frame.ReceiveView(1));
}

TEST_F(MainFrameModelTest, ReceivingShowsTheSubViewChosenLast)
{
    // Choosing Limits moves slot 7 to ReceiveView(2). Leaving for Accounts and coming back
    // restores that sub-view, not the first one.
    frame.SelectView(ID_VIEW_RECEIVING);
    EXPECT_EQ(Shown(), frame.ReceiveView(1));
    frame.SelectReceiveView(ID_RECEIVE_LIMITS);
    EXPECT_EQ(Shown(), frame.ReceiveView(2));
    frame.SelectView(ID_VIEW_ACCOUNTS);
    EXPECT_EQ(Shown(), frame.View(4));
    EXPECT_FALSE(frame.ReceiveToolbarShown());
    frame.SelectView(ID_VIEW_RECEIVING);
    EXPECT_EQ(Shown(), frame.ReceiveView(2));
    EXPECT_EQ(frame.View(7), frame.ReceiveView(2));
    EXPECT_TRUE(frame.ReceiveToolbarShown());
    EXPECT_EQ(frame.CaptionCommand(), ID_VIEW_RECEIVING);
}

struct BarsCase {
    const char* label;
    int command;
    bool toolbar;
    bool tasksPane;
    bool settingsGroup;
};

class FrameBarsTest : public MainFrameModelTest, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(FrameBarsTest, PageDecidesToolbarTasksPaneAndSettingsGroup)
{
    const BarsCase& c = GetParam();
    frame.SelectView(c.command);
    EXPECT_EQ(frame.ReceiveToolbarShown(), c.toolbar);
    EXPECT_EQ(frame.TasksPaneShown(), c.tasksPane);
    EXPECT_EQ(frame.SettingsGroupExpanded(), c.settingsGroup);
    EXPECT_EQ(frame.CaptionCommand(), c.command);
}

// In this table only Receiving shows the receive toolbar, only the support forum hides the tasks
// pane, and only Accounts, Receiving and Plugins expand the settings group.
INSTANTIATE_TEST_SUITE_P(Pages, FrameBarsTest,
                         ::testing::Values(BarsCase{"Home", ID_VIEW_HOME, false, true, false},
                                           BarsCase{"Accounts", ID_VIEW_ACCOUNTS, false, true, true},
                                           BarsCase{"Receiving", ID_VIEW_RECEIVING, true, true, true},
                                           BarsCase{"Plugins", ID_VIEW_PLUGINS, false, true, true},
                                           BarsCase{"Version", ID_VIEW_VERSION, false, true, false},
                                           BarsCase{"Forum", ID_VIEW_SUPPORT_FORUM, false, false, false},
                                           BarsCase{"ErrorReport", ID_VIEW_ERROR_REPORT, false, true, false}),
                         testsupport::ByLabel());

TEST_F(MainFrameModelTest, OutlookGroupShowsItsFirstPage)
{
    // Each tab shows the first page of its group. Tab 4 is tried after tab 0 has left Home shown,
    // so the only check is that view 1 stays current.
    const std::vector<std::pair<int, int>> cases = {
        {1, ID_VIEW_ACCOUNTS}, {2, ID_VIEW_VERSION}, {3, ID_VIEW_SUPPORT_FORUM}, {0, ID_VIEW_HOME}};
    for (const auto& [tab, command] : cases) {
        frame.OnChangeActiveTab(tab);
        EXPECT_EQ(frame.CurrentView(), command - kViewCommandBase) << tab;
    }
    frame.OnChangeActiveTab(4);
    EXPECT_EQ(frame.CurrentView(), 1);
}

TEST_F(MainFrameModelTest, EmptyEntriesAndUnknownIdsKeepThePageShown)
{
    // The Log page is view 8. None of the commands in the loop, 0 included, moves the frame off
    // it.
    frame.SelectView(ID_VIEW_LOG);
    for (int command : {525, 535, 9999, 0}) {
        frame.SelectView(command);
        EXPECT_EQ(frame.CurrentView(), 8) << command;
    }
}

TEST_F(MainFrameModelTest, MailsShowTheReportViewAndOpenTheMailsGroup)
{
    // The mail list is the report view rather than a form page, so ShownPage is null while it is
    // shown. Choosing the scheduler afterwards brings a form page back.
    frame.SelectView(ID_VIEW_MAILS);
    EXPECT_TRUE(frame.ReportShown());
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(frame.MailsGroupExpanded());
    frame.SelectView(ID_VIEW_SCHEDULER);
    EXPECT_EQ(Shown(), frame.View(6));
}

TEST_F(MainFrameModelTest, AccountTaskShowsThatAccountsMails)
{
    ASSERT_TRUE(fixture.config.AddAccount("sales").Ok());
    ASSERT_TRUE(fixture.config.AddAccount("support").Ok());
    // Account tasks count from ID_ACCOUNT_TASK_FIRST, so +1 picks index 1, the second account
    // "support", and highlights that index.
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST + 1, SourceMailbox);
    EXPECT_TRUE(frame.ReportShown());
    EXPECT_EQ(frame.HighlightedAccount(), 1);
    ASSERT_NE(frame.ReportAccount(), nullptr);
    EXPECT_EQ(frame.ReportAccount()->m_strName, "support");
}

// The old check let an index equal to the account count through to the array.
TEST_F(MainFrameModelTest, AccountIndexEqualToTheCountIsRefused)
{
    ASSERT_TRUE(fixture.config.AddAccount("sales").Ok());
    // With one account, index 1 equals the count. It must open no report and leave the highlight
    // at -1.
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST + 1, SourceMailbox);
    EXPECT_FALSE(frame.ReportShown());
    EXPECT_FALSE(frame.Report().has_value());
    EXPECT_EQ(frame.HighlightedAccount(), -1);
}

// The report view kept a pointer to the account it showed; the accounts page could delete it.
TEST_F(MainFrameModelTest, ReportViewForgetsADeletedAccount)
{
    ASSERT_TRUE(fixture.config.AddAccount("sales").Ok());
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST, SourceFileSystem);
    // Both the list and the count are cleared, as the accounts page would do. ReportAccount must
    // then answer null, while a later source change still takes effect.
    fixture.config.m_accounts.clear();
    fixture.config.m_nAccounts = 0;
    EXPECT_EQ(frame.ReportAccount(), nullptr);
    frame.SelectMailSource(SourceMailbox);  // must not reach the deleted account
    EXPECT_EQ(frame.Report()->source, SourceMailbox);
}

TEST_F(MainFrameModelTest, NoSourceSelectedIsRefused)
{
    // Source -1 is refused twice, once through the account task and once through SelectMailSource.
    // Each refusal shows its own prompt, and the first one's text is checked.
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST, -1);
    frame.SelectMailSource(-1);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].text, "Invalid source index.");
    EXPECT_FALSE(frame.ReportShown());
}

TEST_F(MainFrameModelTest, DisabledDatabaseIsReportedInTheTasksPane)
{
    ASSERT_TRUE(fixture.config.AddAccount("sales").Ok());
    // The fixture's statistics database is not running, so the task shows the warning in the tasks
    // pane, expanded and with log kind 8, and no report opens.
    fixture.config.UseDatabase = 1;  // switched on, but the database is not in use this run
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST, SourceDatabase);
    ASSERT_EQ(pane.tasks.size(), 1u);
    EXPECT_EQ(pane.tasks[0].text,
              "Database was temporarily disabled due to an error. Please check Your database settings.");
    EXPECT_TRUE(pane.tasks[0].expand);
    EXPECT_EQ(pane.tasks[0].logKind, 8);
    EXPECT_EQ(frame.HighlightedAccount(), -1);
    EXPECT_FALSE(frame.ReportShown());
}

TEST_F(MainFrameModelTest, FileSystemSourceDisablesTheSearch)
{
    frame.SelectMailSource(SourceFileSystem);
    EXPECT_FALSE(frame.SearchEnabled());
    frame.SelectMailSource(SourceMailbox);
    EXPECT_TRUE(frame.SearchEnabled());
    EXPECT_TRUE(frame.ReportShown());
}

// The status bar's text pane counts the mail list's mails while the list is shown, and says
// nothing on any other page, receive sub-views included.
TEST_F(MainFrameModelTest, StatusTextPaneCountsMailsOnlyOnTheMailList)
{
    // The text is "Mail n/n" for the n given to SetMailsListed, and only while the mail list is
    // shown. Choosing the list again, or a command with no page that leaves it shown, keeps the
    // count, and an n of 0 gives "".
    EXPECT_EQ(frame.StatusText(), "");
    frame.SelectView(ID_VIEW_MAILS);
    EXPECT_EQ(frame.StatusText(), "") << "nothing listed yet";
    frame.SetMailsListed(3);
    EXPECT_EQ(frame.StatusText(), "Mail 3/3");
    frame.SelectView(ID_VIEW_MAILS);
    EXPECT_EQ(frame.StatusText(), "Mail 3/3") << "the mail list chosen again";
    for (int command : {ID_VIEW_HOME, ID_VIEW_SCHEDULER, ID_VIEW_RECEIVING, ID_VIEW_SUPPORT_FORUM}) {
        frame.SelectView(command);
        EXPECT_EQ(frame.StatusText(), "") << command;
    }
    frame.SelectView(ID_VIEW_RECEIVING);
    frame.SelectReceiveView(ID_RECEIVE_RSS);
    EXPECT_EQ(frame.StatusText(), "");
    frame.SelectView(ID_VIEW_MAILS);
    EXPECT_EQ(frame.StatusText(), "Mail 3/3") << "the list's last filling, shown again";
    frame.SelectView(525);  // no page: the mail list stays shown
    EXPECT_EQ(frame.StatusText(), "Mail 3/3");
    frame.SetMailsListed(0);
    EXPECT_EQ(frame.StatusText(), "") << "an empty list counts nothing";
}

TEST(MainFrameModelStatusTest, StatusTextsWaitUntilAllViewsExist)
{
    consoletest::FakeBackendPageFixture fixture;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    CMainFrameModel frame(fixture.config, fixture.backend, prompt, pane);
    // A status text sent before CreateViews is dropped, not queued: only "later" reaches the pane.
    frame.SetTasksPaneStatus("early", false, -1);
    EXPECT_TRUE(pane.tasks.empty());
    frame.CreateViews();
    frame.SetTasksPaneStatus("later", true, 0);
    ASSERT_EQ(pane.tasks.size(), 1u);
    EXPECT_EQ(pane.tasks[0].text, "later");
}

// A page that reacts to its own filling must not mark the configuration modified.
struct SelfFillingPage : CFormViewEx {
    using CFormViewEx::CFormViewEx;
    // Fill runs inside InitialUpdate, so this change comes during the first fill. The test expects
    // it to leave m_bModified at 0, while a later edit sets it to 1.
    void Fill() override { OnPropertyChanged("filled"); }
};

TEST(FormViewExTest, ReactionsMarkModifiedOnlyAfterTheFirstFill)
{
    consoletest::FakeBackendPageFixture fixture;
    SelfFillingPage page(fixture.config);
    page.InitialUpdate();
    EXPECT_EQ(fixture.config.m_bModified, 0);
    page.OnPropertyChanged("edited");
    EXPECT_EQ(fixture.config.m_bModified, 1);
}


// Pages that show state kept elsewhere read it again on every showing, receive sub-views too,
// also when the page shown is chosen again.
TEST(MainFrameModelShowTest, EveryShowingReachesThePage)
{
    struct CountingPage : CFormViewEx {
        using CFormViewEx::CFormViewEx;
        void OnShow() override { ++shown; }
        int shown = 0;
    };
    consoletest::FakeBackendPageFixture fixture;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    CMainFrameModel frame{fixture.config, fixture.backend, prompt, pane};
    std::map<int, CountingPage*> pages;
    // The factory is called with each page's command id and the configuration. The map keeps a raw
    // pointer to each page it builds while the frame owns the page.
    frame.CreateViews([&pages](int command, CMasterConfig& config) {
        auto page = std::make_unique<CountingPage>(config);
        pages[command] = page.get();
        return page;
    });
    // CreateViews already showed Home once. Selecting Accounts twice counts two showings, because
    // choosing the shown page again still reaches OnShow.
    EXPECT_EQ(pages.at(ID_VIEW_HOME)->shown, 1);
    frame.SelectView(ID_VIEW_ACCOUNTS);
    frame.SelectView(ID_VIEW_ACCOUNTS);
    EXPECT_EQ(pages.at(ID_VIEW_ACCOUNTS)->shown, 2);
    frame.SelectView(ID_VIEW_RECEIVING);
    // Entering Receiving shows its current sub-view, header fields at the start. SelectReceiveView
    // while another page is shown changes the choice without showing RSS.
    EXPECT_EQ(pages.at(ID_RECEIVE_HEADER_FIELDS)->shown, 1);
    frame.SelectReceiveView(ID_RECEIVE_LIMITS);
    EXPECT_EQ(pages.at(ID_RECEIVE_LIMITS)->shown, 1);
    frame.SelectView(ID_VIEW_HOME);
    frame.SelectReceiveView(ID_RECEIVE_RSS);  // chosen while Receiving is not shown
    EXPECT_EQ(pages.at(ID_RECEIVE_RSS)->shown, 0);
}

}  // namespace
