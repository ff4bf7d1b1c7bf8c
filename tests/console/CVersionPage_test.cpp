// The version page's model over a fake backend: what the page shows and tells for each outcome
// of a check and of "Get Latest Version".
#include "console/model/CVersionPage.h"

#include <gtest/gtest.h>

#include "ConsoleFakes.h"
#include "FakeConsoleBackend.h"
#include "config/CMasterConfig.h"
#include "platform/LogLine.h"

namespace {

using namespace console;

// Tests the version page model against a fake backend, a scripted prompt, a recording status pane
// and a recording launcher, all held by one fixture that each case builds afresh. Each test sets
// the fake's check result or latest-version outcome and drives the page through InitialUpdate,
// CheckForUpdates, GetLatestVersion or VersionHistory. It then compares the page's state and
// texts, the backend's recorded calls, the pane's tasks and any boxes shown. The fixture's config
// turns update checks off and holds three accounts, two of them pulling, which the page reports as
// its account counts.
struct VersionFixture {
    VersionFixture()
    {
        // Checks start off so that InitialUpdate calls nothing on the backend unless a test turns
        // them on.
        config.CheckUpdates = 0;
        for (const char* name : {"sales", "support", "info"})
            config.AddAccount(name).Value()->pull = 1;
        // The last account, "info", stops pulling, which gives three accounts with two active, as
        // the first-display test expects.
        config.m_accounts.back()->pull = 0;
    }
    std::vector<std::string> PaneTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& task : pane.tasks) {
            // Every task the page writes to the pane must be of the update log kind; the check
            // runs per task so that a wrong kind names its text.
            EXPECT_EQ(task.logKind, LogKindUpdate) << task.text;
            texts.push_back(task.text);
        }
        return texts;
    }
    CMasterConfig config;
    consoletest::FakeConsoleBackend backend;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    consoletest::RecordingLauncher launcher;
    // The page is declared last because members are initialised in declaration order, so
    // everything it takes exists before it is built.
    CVersionPage page{config, backend, prompt, pane, launcher};
};

TEST(VersionPage, FirstDisplayChecksOnlyWhenConfiguredAndTellsNothing)
{
    // Each setting gets a fresh fixture. With checks on, result 0 makes the page Current with "0";
    // with checks off, it stays NotChecked with "?". Neither case writes to the pane.
    for (const bool checkUpdates : {false, true}) {
        VersionFixture f;
        f.config.CheckUpdates = checkUpdates ? 1 : 0;
        f.backend.checkResult = 0;
        f.backend.lastUpdateCheck = "09-03-2027 10:15:00";
        f.page.InitialUpdate();
        EXPECT_EQ(f.page.Version(), "10.0.0");
        EXPECT_EQ(f.page.Accounts(), 3);
        EXPECT_EQ(f.page.ActiveAccounts(), 2);
        EXPECT_EQ(f.page.LastUpdateCheck(), "09-03-2027 10:15:00");
        EXPECT_EQ(f.backend.calls, checkUpdates ? std::vector<std::string>{"check updates"} : std::vector<std::string>{});
        EXPECT_EQ(f.page.AvailableText(), checkUpdates ? "0" : "?");
        EXPECT_EQ(f.page.State(), checkUpdates ? UpdateState::Current : UpdateState::NotChecked);
        EXPECT_TRUE(f.pane.tasks.empty());
    }
}

TEST(VersionPage, CheckShowsItsOutcome)
{
    // Result 2 reports two updates, 0 means current and -1 means no server. Only a found update
    // leaves the pane empty, and CanGetLatestVersion is false only when the version is current.
    const struct {
        int result;
        UpdateState state;
        const char* available;
        bool canGetLatest;
        std::vector<std::string> pane;
    } cases[] = {{2, UpdateState::Available, "2", true, {}},
                 {0, UpdateState::Current, "0", false, {"No new version available."}},
                 {-1, UpdateState::NoServer, "-1", true, {"Open connection error 1"}}};
    for (const auto& c : cases) {
        VersionFixture f;
        f.backend.checkResult = c.result;
        f.page.InitialUpdate();
        f.page.CheckForUpdates();
        EXPECT_EQ(f.page.State(), c.state) << c.result;
        EXPECT_EQ(f.page.AvailableText(), c.available);
        EXPECT_EQ(f.page.CanGetLatestVersion(), c.canGetLatest) << c.result;
        EXPECT_EQ(f.PaneTexts(), c.pane) << c.result;
        EXPECT_TRUE(f.prompt.shown.empty());
    }
}

// The box sends the admin to the log, with the summary of why no server answered: the
// retries ran out, or every server was dropped for not answering in time.
TEST(VersionPage, LatestVersionWithoutAnyServerSaysSoInABox)
{
    const struct {
        const char* summary;
        const char* box;
    } cases[] = {{"Update check failed 5 times.", "Update check failed 5 times, please check the log file for details."},
                 {"Update check failed: no update server answered within 30 s.",
                  "Update check failed: no update server answered within 30 s, please check the log file for details."}};
    for (const auto& c : cases) {
        VersionFixture f;
        // The box repeats the summary without its final full stop, then points to the log; the
        // pane gets the connection error followed by the summary.
        f.backend.latestVersion.checkFailed = true;
        f.backend.latestVersion.message = c.summary;
        f.page.GetLatestVersion();
        EXPECT_EQ(f.page.State(), UpdateState::NoServer);
        EXPECT_EQ(f.PaneTexts(), (std::vector<std::string>{"Open connection error 1", c.summary}));
        ASSERT_EQ(f.prompt.shown.size(), 1u);
        EXPECT_EQ(f.prompt.shown[0].text, c.box);
    }
}

TEST(VersionPage, LatestVersionWithNothingToInstallTellsOnlyThePane)
{
    VersionFixture f;
    f.backend.latestVersion.checkResult = 0;
    f.backend.latestVersion.message = "No new version available.";
    f.page.GetLatestVersion();
    EXPECT_EQ(f.page.State(), UpdateState::Current);
    EXPECT_EQ(f.page.AvailableText(), "0");
    EXPECT_EQ(f.PaneTexts(), std::vector<std::string>{"No new version available."});
    EXPECT_TRUE(f.prompt.shown.empty());
}

TEST(VersionPage, LatestVersionListsEachEntryThenTheSummary)
{
    VersionFixture f;
    f.backend.latestVersion.checkResult = 2;
    f.backend.latestVersion.updatesAvailable = true;
    // Each entry shows as "name: status", with a non-empty detail added in parentheses. The lines
    // are joined by line breaks into one pane task that ends with the message.
    f.backend.latestVersion.entries = {{"sorvane10", "Installed", ""}, {"README", "DownloadFailed", "HTTP 404"}};
    f.backend.latestVersion.message = "Please restart.";
    f.page.GetLatestVersion();
    EXPECT_EQ(f.PaneTexts(),
              std::vector<std::string>{"sorvane10: Installed\nREADME: DownloadFailed (HTTP 404)\nPlease restart."});
    ASSERT_EQ(f.prompt.shown.size(), 1u);
    EXPECT_EQ(f.prompt.shown[0].text, "Please restart.");
    // After the install the page counts as current and offers no further get-latest.
    EXPECT_EQ(f.page.State(), UpdateState::Current);
    EXPECT_FALSE(f.page.CanGetLatestVersion());
}

TEST(VersionPage, VersionHistoryOpensTheBackendsPage)
{
    VersionFixture f;
    f.page.VersionHistory();
    EXPECT_EQ(f.launcher.opened, std::vector<std::string>{"https://example.com/history"});
}

}  // namespace
