// The mail list's model over a fake backend: what the page shows and asks for each outcome of
// an action, one failing row among others, and the session's end with the page.
#include <gtest/gtest.h>

#include "ConsoleFakes.h"
#include "FakeConsoleBackend.h"
#include "config/CMasterConfig.h"
#include "console/model/CReportModel.h"
#include "console/model/PageText.h"
#include "console/model/ConsoleIds.h"
#include "platform/StringTable.h"
#include "util/FormatText.h"

using console::DeliverResult;
using console::ReportRow;

namespace {

const std::string kId1 = "0123456789ABCDEF0123456789ABCDEF";
const std::string kId2 = "FEDCBA9876543210FEDCBA9876543210";
const std::string kId3 = "00000000000000000000000000000003";

// Builds a list row with only the id, status and server index set. The index defaults to -1, which
// the rows from the file system and the database keep.
ReportRow Row(const std::string& id, int status, int serverIndex = -1)
{
    ReportRow row;
    row.id = id;
    row.status = status;
    row.serverIndex = serverIndex;
    return row;
}

struct ActionsFixture {
    // Each fixture adds the account "sales", and Show lists that account's mails from the given
    // source with an empty third argument.
    ActionsFixture() { account = config.AddAccount("sales").Value(); }
    void Show(int source) { model.ShowMails(account, source, ""); }
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const ReportRow& row : model.Rows())
            ids.push_back(row.id);
        return ids;
    }
    std::vector<std::string> PaneTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& task : pane.tasks)
            texts.push_back(task.text);
        return texts;
    }
    CMasterConfig config;
    CAccounts* account = nullptr;
    consoletest::FakeConsoleBackend backend;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    // The model is declared last, so it is built after, and destroyed before, the backend, prompt
    // and pane it is given. Its destructor still calls the backend, as the last test shows.
    console::CReportModel model{config, backend, prompt, pane};
};

TEST(ReportActions, DeliverShowsEachOutcomeAndReadsTheStatusBackOnlyWhenTried)
{
    // One row per DeliverResult: whether the row ends up marked failed, the one text the pane must
    // hold, what the backend logged, and the status the row shows afterwards.
    const struct {
        DeliverResult result;
        bool failed;
        std::string pane;
        std::vector<std::string> logged;
        int status;  // the row's status afterwards (the backend answers 200)
    } cases[] = {
        {DeliverResult::Delivered, false, "Mail delivery complete\n\n", {"Mail delivery complete\n\n"}, 200},
        {DeliverResult::Failed, true, "error on sending the mail file", {}, 200},
        {DeliverResult::NoConnection, true, "SMTP connection error", {"SMTP connection error"}, 200},
        {DeliverResult::NotQueued, true, "error on sending the mail file", {}, 400},
        {DeliverResult::NoMailFile, true, "no mail file for ID '" + kId1 + "' and status 400", {}, 400},
        // Fault guarded: a mail whose delivery could not be recorded was sent and shown as
        // "Delivered"; so was one the server accepted but the spool could not mark sent.
        {DeliverResult::Unrecordable, true, platform::LoadString(2770) + " " + kId1, {}, 200},
        {DeliverResult::DeliveredUnrecorded, true, platform::LoadString(2771) + " " + kId1, {}, 200},
        {DeliverResult::Held, true,
         console::PageText(2811, {kId1, "the spam-lists file /data/TelmoraSpamLists.xml cannot be read (x)"}), {}, 200},
    };
    // Each case gets a new fixture with one row in status MailStatusFailed, and the backend's
    // status lookup answers MailStatusDelivered. The deliver call carries the row's status from
    // before the try, 400. After the call, NotQueued and NoMailFile keep 400, while every other
    // outcome reads the status back as 200.
    for (const auto& c : cases) {
        ActionsFixture f;
        f.backend.spool = {Row(kId1, MailStatusFailed)};
        f.backend.statuses[kId1] = MailStatusDelivered;
        f.backend.deliverResult = c.result;
        f.backend.deliveryHold = "the spam-lists file /data/TelmoraSpamLists.xml cannot be read (x)";
        f.Show(console::SourceFileSystem);
        f.model.Deliver({0});
        const ReportRow& row = f.model.Rows().at(0);
        // The enum value is printed with each check, so a failing line shows which case broke.
        const int line = static_cast<int>(c.result);
        EXPECT_EQ(row.failed, c.failed) << line;
        EXPECT_EQ(row.status, c.status) << line;
        EXPECT_EQ(f.PaneTexts(), std::vector<std::string>{c.pane}) << line;
        EXPECT_EQ(f.backend.logged, c.logged) << line;
        EXPECT_EQ(f.backend.calls.at(0), "deliver " + kId1 + " 400") << line;
    }
}

TEST(ReportActions, DeliverOfAMailStillOnTheServerNeverReachesTheBackend)
{
    ActionsFixture f;
    f.backend.mailbox = {Row(kId1, MailStatusOnServer, 1)};
    f.Show(console::SourceMailbox);
    // A mail still on the server cannot be delivered: the row is marked failed and the pane shows
    // string 286 with the id. The backend gets no call at all.
    f.model.Deliver({0});
    EXPECT_TRUE(f.model.Rows().at(0).failed);
    EXPECT_EQ(f.PaneTexts(), std::vector<std::string>{platform::LoadString(286) + " " + kId1});
    EXPECT_TRUE(f.backend.calls.empty());
}

TEST(ReportActions, PullOfSeveralRowsFailsOnlyTheRefusedOneAndLeavesItInTheList)
{
    ActionsFixture f;
    f.backend.mailbox = {Row(kId1, MailStatusOnServer, 1), Row(kId2, MailStatusOnServer, 2),
                         Row(kId3, MailStatusOnServer, 3)};
    f.backend.failing = {kId2};
    f.Show(console::SourceMailbox);
    // All three rows are tried, so the backend sees three calls. The two pulled mails leave the
    // server and the list, while the refused one stays, marked failed, with its reason in the pane
    // and the log.
    f.model.Pull({0, 1, 2});
    ASSERT_EQ(f.model.Rows().size(), 1u);  // the pulled ones left the server, and the list
    EXPECT_EQ(f.model.Rows()[0].id, kId2);
    EXPECT_TRUE(f.model.Rows()[0].failed);
    EXPECT_EQ(f.PaneTexts(), std::vector<std::string>{"refused " + kId2});
    EXPECT_EQ(f.backend.logged, std::vector<std::string>{"mail " + kId2 + ": refused " + kId2});
    EXPECT_EQ(f.backend.calls.size(), 3u);
}

TEST(ReportActions, PullKeepsRowsOfAnAccountThatLeavesMailAndAsksBeforePullingAgain)
{
    ActionsFixture f;
    f.account->leavemail = 1;
    f.backend.mailbox = {Row(kId1, MailStatusOnServer, 1), Row(kId2, MailStatusPulled, 2)};
    f.Show(console::SourceMailbox);
    // The account leaves mail on the server, so pulled rows stay listed. kId2 was pulled before,
    // which raises the question, and the "no" answer skips it. Only kId1 reaches the backend, and
    // its row turns MailStatusPulled.
    f.prompt.answers = {false};
    f.model.Pull({0, 1});
    EXPECT_EQ(f.prompt.asked, std::vector<std::string>{"This email was pulled before. Pull it again?"});
    EXPECT_EQ(f.backend.calls, std::vector<std::string>{"pull " + kId1});
    ASSERT_EQ(f.model.Rows().size(), 2u);
    for (const ReportRow& row : f.model.Rows()) {
        EXPECT_EQ(row.status, MailStatusPulled) << row.id;
        EXPECT_FALSE(row.failed) << row.id;
    }
}

TEST(ReportActions, DeleteAsksOnceAndKeepsOnlyTheRowThatCouldNotGo)
{
    ActionsFixture f;
    f.backend.database = std::vector<ReportRow>{Row(kId1, 200), Row(kId2, 200), Row(kId3, 0)};
    f.backend.failing = {kId3};
    f.Show(console::SourceDatabase);
    f.prompt.answers = {true};
    // One question with string 283 covers all three rows. Each row is sent with the source number,
    // and only kId3, which the backend refuses, stays listed, marked failed.
    EXPECT_TRUE(f.model.Delete({0, 1, 2}));
    EXPECT_EQ(f.prompt.asked, std::vector<std::string>{platform::LoadString(283)});
    EXPECT_EQ(f.Ids(), std::vector<std::string>{kId3});
    EXPECT_TRUE(f.model.Rows()[0].failed);
    const std::string source = " " + std::to_string(console::SourceDatabase);
    EXPECT_EQ(f.backend.calls, (std::vector<std::string>{"delete " + kId1 + source, "delete " + kId2 + source,
                                                         "delete " + kId3 + source}));

    // For a single row the question is string 169. Answering "no" makes Delete return false
    // without calling the backend.
    f.prompt.answers = {false};
    EXPECT_FALSE(f.model.Delete({0}));
    EXPECT_EQ(f.prompt.asked.back(), platform::LoadString(169));
    EXPECT_EQ(f.backend.calls.size(), 3u);
}

TEST(ReportActions, EveryMailboxListingLogsItsTimeAndOnlyAFailedOneShowsAnError)
{
    ActionsFixture f;
    f.backend.mailbox = {Row(kId1, MailStatusOnServer, 1)};
    f.Show(console::SourceMailbox);
    EXPECT_TRUE(f.PaneTexts().empty());
    // Both listings log one detail line. Only the failed one adds the error text to the pane.
    f.backend.listFailure = "more sizes than unique IDs";
    f.Show(console::SourceMailbox);
    EXPECT_EQ(f.PaneTexts(), std::vector<std::string>{"error on listing mails on mailbox"});
    ASSERT_EQ(f.backend.detailLogged.size(), 2u);
    const std::string head = "GetPOP3Mails time: ";
    for (const std::string& line : f.backend.detailLogged) {
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        // The seconds are parsed and formatted again with "%.1f", so the line must hold exactly
        // one decimal; a value of 0.25 written as "0.25" would fail here.
        EXPECT_EQ(FormatText("GetPOP3Mails time: %.1f sec", std::stod(line.substr(head.size()))), line);
    }
}

TEST(ReportActions, AFailedListingKeepsTheRowsSoFarAndAFailedDatabaseShowsNone)
{
    ActionsFixture f;
    f.backend.mailbox = {Row(kId1, MailStatusOnServer, 1)};
    // The backend returns kId1 and then fails, so the row read before the failure stays listed.
    // The reason goes only to the log, and the pane gets the general listing error.
    f.backend.listFailure = "more sizes than unique IDs";
    f.Show(console::SourceMailbox);
    EXPECT_EQ(f.Ids(), std::vector<std::string>{kId1});
    EXPECT_EQ(f.PaneTexts(), std::vector<std::string>{"error on listing mails on mailbox"});
    EXPECT_EQ(f.backend.logged, std::vector<std::string>{"mailbox listing: more sizes than unique IDs"});

    // backend.database is never set in this fixture, so the database read fails. That failure
    // empties the list, unlike the mailbox case above.
    f.Show(console::SourceDatabase);
    EXPECT_TRUE(f.model.Rows().empty());
    EXPECT_EQ(f.PaneTexts().back(), "error on reading mails from database");
}

TEST(ReportActions, ThePageEndsTheMailboxSessionWhenItGoes)
{
    // The backend is declared outside the block so it outlives the model. Leaving the block
    // destroys the model, which must end the session with exactly one "end" call.
    consoletest::FakeConsoleBackend backend;
    {
        CMasterConfig config;
        consoletest::ScriptedPrompt prompt;
        consoletest::RecordingStatusPane pane;
        console::CReportModel model(config, backend, prompt, pane);
    }
    EXPECT_EQ(backend.calls, std::vector<std::string>{"end"});
}

}  // namespace
