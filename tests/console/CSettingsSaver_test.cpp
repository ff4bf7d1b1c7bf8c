#include "console/model/CSettingsSaver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "config/DataFolder.h"
#include "console/model/CSchedulerPage.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "platform/TempFile.h"
#include "tasks/TaskTestSupport.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

// Every commit and routing save lands in one shared record, named by the page's command id.
struct RecordingPage : CFormViewEx, RoutingStore {
    RecordingPage(CMasterConfig& config, int id, std::vector<std::string>& record)
        : CFormViewEx(config), m_id(id), m_record(record)
    {
    }
    void CommitSettings() override { m_record.push_back(std::to_string(m_id)); }
    void SaveTemplates() override { m_record.push_back("templates"); }
    void SaveRules() override { m_record.push_back("rules"); }
    int m_id;
    std::vector<std::string>& m_record;
};

class SettingsSaverTest : public ::testing::Test {
protected:
    SettingsSaverTest()
    {
        EXPECT_TRUE(registry.CreateKey(kProgramRegistryKey).Ok());
        frame.CreateViews([this](int id, CMasterConfig& config) {
            return std::make_unique<RecordingPage>(config, id, record);
        });
    }
    std::string DataFile(const char* name) const { return app.m_strDataFolder + name; }
    void RemoveWrittenFiles() const
    {
        for (const char* name : {"TelmoraSorvane.xml", "TelmoraSorvaneRss.xml", "TelmoraSpamLists.xml"})
            fs::remove(DataFile(name));
    }
    // Gives `withScheduler` a real scheduler page over `task` among recording pages and shows it.
    CSchedulerPage* ShowSchedulerPage(CMainFrameModel& withScheduler, ConsoleTask task)
    {
        CSchedulerPage* scheduler = nullptr;
        withScheduler.CreateViews([&](int id, CMasterConfig& config) -> std::unique_ptr<CFormViewEx> {
            if (id != ID_VIEW_SCHEDULER)
                return std::make_unique<RecordingPage>(config, id, record);
            auto page = std::make_unique<CSchedulerPage>(std::move(task), prompt, status);
            scheduler = page.get();
            return page;
        });
        withScheduler.SelectView(ID_VIEW_SCHEDULER);
        return scheduler;
    }

    consoletest::ConsoleAppBackend fixture;
    CSorvane10App& app = fixture.app;
    testsupport::TempDir etc;
    platform::RegistryStore registry{etc.Path() / "registry.ini"};
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    StatusLine status{pane};
    std::vector<std::string> record;
    CMainFrameModel frame{app.m_config, fixture.backend, prompt, status};
    CSettingsSaver saver{app.m_config, fixture.backend, frame, prompt, status, registry};
};

// Every command succeeds without output (cron needs none).
struct QuietRunner final : tasks::ICommandRunner {
    platform::Result<tasks::CommandOutput> Run(const std::vector<std::string>&) override { return tasks::CommandOutput{}; }
};

// A text with the random part of each temporary file's name (".~sorvane-tmp.<name>.Ab12Cd") as '*'.
std::string WithoutTempSuffix(std::string text)
{
    constexpr std::string_view kPrefix = ".~sorvane-tmp.";
    for (size_t at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at + 1)) {
        const size_t end = std::min(text.find_first_of("/ ):", at), text.size());
        const size_t hint = at + kPrefix.size();
        const size_t dot = text.rfind('.', end - 1);
        if (dot > hint && platform::IsTempFileNameFor(std::string_view(text).substr(at, end - at),
                                                      std::string_view(text).substr(hint, dot - hint)))
            text.replace(dot + 1, end - dot - 1, "*");
    }
    return text;
}

TEST_F(SettingsSaverTest, CommitsSettingsPagesThenReceiveViewsThenRouting)
{
    frame.SelectView(ID_VIEW_RECEIVING);
    frame.SelectReceiveView(ID_RECEIVE_LIMITS);
    ASSERT_TRUE(saver.Save());
    // Pages 526..533 with the current receive sub-view (limits) at entry 7, then all six
    // receive sub-views, then the routing page's templates and rules.
    const std::vector<std::string> expected = {"526",   "527",   "528",   "32772", "530",   "531",
                                               "532",   "533",   "32771", "32772", "32773", "32774",
                                               "32775", "32776", "templates", "rules"};
    EXPECT_EQ(record, expected);
}

TEST_F(SettingsSaverTest, EverySaveWritesEverythingAgain)
{
    app.m_config.m_bModified = 1;
    ASSERT_TRUE(saver.Save());
    EXPECT_EQ(app.m_config.m_bModified, 0);
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvaneRss.xml")));
    RemoveWrittenFiles();
    ASSERT_TRUE(saver.Save());
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvaneRss.xml")));
    EXPECT_EQ(ReadDataFolderFromRegistry(registry), app.m_strDataFolder);
    EXPECT_EQ(record.size(), 2 * 16u);
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(SettingsSaverTest, SpamListsFileIsWrittenOnlyWhileFlagged)
{
    ASSERT_TRUE(saver.Save());
    EXPECT_FALSE(fs::exists(DataFile("TelmoraSpamLists.xml")));
    app.m_config.m_bAttachmentListsChanged = 1;
    ASSERT_TRUE(saver.Save());
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSpamLists.xml")));
    EXPECT_EQ(app.m_config.m_bAttachmentListsChanged, 0);
    RemoveWrittenFiles();
    ASSERT_TRUE(saver.Save());
    EXPECT_FALSE(fs::exists(DataFile("TelmoraSpamLists.xml")));
}

TEST_F(SettingsSaverTest, MissingRegistryKeyIsNotCreated)
{
    testsupport::TempDir otherEtc;
    const platform::RegistryStore empty(otherEtc.Path() / "registry.ini");
    CSettingsSaver other(app.m_config, fixture.backend, frame, prompt, status, empty);
    ASSERT_TRUE(other.Save());
    EXPECT_FALSE(empty.HasKey(kProgramRegistryKey).Value());
}

// A registry store the console's user may not write was told neither at the start nor at a
// save: where its folder could not be made the runs kept the default data folder unnoticed, and
// where the store was there (root's, in root's folder, after a first start by root) every save
// failed whole, with TelmoraSorvane.xml unwritten. The start and each save now say it in the
// status line and the admin log, the save writes the configuration files all the same, and the
// first save after the folder became writable keeps the data folder in the store.
// Fault guarded: the status line spoke of the data folder also where the runs take the
// console's, and not of the exit code 7 that every run with archiving on then ends with.
TEST_F(SettingsSaverTest, UnwritableRegistryStoreIsToldAtStartAndAtEachSave)
{
    const struct {
        const char* label;
        const char* stored;  // the store's data folder ("<data>" the console's), null: not even its folder
        bool archiving;
        const char* reason;  // how the write fails; <folder> is the locked folder
        const char* runsFolder;  // the data folder the runs take where it is not the console's
    } cases[] = {
        {"a folder it cannot create", nullptr, false, "mkdir(<folder>/dravel/sorvane): Operation not permitted",
         "<default>"},
        {"a store in a folder it cannot write", "/old/", false,
         "open(<folder>/.~sorvane-tmp.registry.ini.*): Operation not permitted", "/old/"},
        {"a store naming the console's data folder, archiving on", "<data>", true,
         "open(<folder>/.~sorvane-tmp.registry.ini.*): Operation not permitted", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pane.tasks.clear();
        RemoveWrittenFiles();
        app.m_config.m_bArchive = c.archiving ? 1 : 0;
        testsupport::TempDir machine;
        fs::path folder = machine.Path() / "etc";
        fs::create_directory(folder);
        const platform::RegistryStore store(folder / "dravel/sorvane/registry.ini");
        if (c.stored != nullptr) {
            const std::string stored = c.stored == std::string("<data>") ? app.m_strDataFolder : c.stored;
            ASSERT_TRUE(store.WriteValue(kProgramRegistryKey, kDataFolderValueName, platform::RegistryValue(stored)).Ok());
            folder = store.File().parent_path();
        }
        CSettingsSaver console(app.m_config, fixture.backend, frame, prompt, status, store);
        auto locked = std::make_unique<testsupport::ImmutableFile>(folder);  // root may not write it either
        std::string reason = c.reason;
        reason.replace(reason.find("<folder>"), 8, folder.string());
        std::string told = PageText(string_id::kRegistryStoreNotWritten, {store.File().string(), reason});
        const std::string storeFolder = store.File().parent_path().string();
        if (c.archiving)
            told += " " + PageText(string_id::kRegistryStoreArchiving, {storeFolder, "sorvane", "sorvane", storeFolder});
        if (c.runsFolder != nullptr)
            told += " " + PageText(string_id::kRegistryStoreDataFolder,
                                   {app.m_strDataFolder, c.runsFolder == std::string("<default>")
                                                             ? ChooseDataFolder("").folder
                                                             : c.runsFolder});
        const std::string logged = "The registry store " + store.File().string() + " cannot be written: " + reason;
        const auto adminLog = [this] {
            return WithoutTempSuffix(testsupport::ReadFileText(app.m_logging.TodaysLogFilePath(LogKindAdmin)));
        };
        const auto timesLogged = [&] {
            const std::string text = adminLog();
            size_t count = 0;
            for (size_t at = text.find(logged); at != std::string::npos; at = text.find(logged, at + 1))
                ++count;
            return count;
        };

        console.CreateRegistryKey();
        ASSERT_EQ(pane.tasks.size(), 1u);
        EXPECT_EQ(WithoutTempSuffix(pane.tasks[0].text), told);
        EXPECT_EQ(pane.tasks[0].logKind, LogKindAdmin);
        EXPECT_EQ(timesLogged(), 1u) << adminLog();

        app.m_config.m_bModified = 1;
        EXPECT_TRUE(console.Save());  // the configuration files do not depend on the store
        EXPECT_EQ(app.m_config.m_bModified, 0);
        EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
        EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvaneRss.xml")));
        ASSERT_EQ(pane.tasks.size(), 2u);
        EXPECT_EQ(WithoutTempSuffix(pane.tasks[1].text), told);
        EXPECT_EQ(timesLogged(), 2u);
        EXPECT_TRUE(prompt.shown.empty());

        locked.reset();
        EXPECT_TRUE(console.Save());
        EXPECT_EQ(ReadDataFolderFromRegistry(store), app.m_strDataFolder);
        EXPECT_EQ(pane.tasks.size(), 2u);
        EXPECT_EQ(timesLogged(), 2u);
    }
}

// A failed save used to clear the modified flag and tell nobody. The main file's name is
// taken by a folder, which no rename can replace (whoever runs the test).
TEST_F(SettingsSaverTest, FailedSaveKeepsTheModifiedFlagAndSaysWhy)
{
    app.m_config.m_bModified = 1;
    fs::create_directories(DataFile("TelmoraSorvane.xml") + "/inside");
    EXPECT_FALSE(saver.Save());
    EXPECT_EQ(app.m_config.m_bModified, 1);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Error);
    EXPECT_NE(prompt.shown[0].text.find("TelmoraSorvane.xml"), std::string::npos) << prompt.shown[0].text;
}

// Fault guarded: a feed list that could not be parsed was moved aside and replaced by an empty
// one. Now the save leaves it as it is, whether it was unreadable when the console read it or
// became so since, writes the other files and says so in the status line.
TEST_F(SettingsSaverTest, AnUnreadableRssListIsLeftAsItIsAndTheRestIsSaved)
{
    const std::string broken = "<RSSFeeds><RSSLinks><Link>https://news.example/</Link>";
    for (const bool readBroken : {true, false}) {
        SCOPED_TRACE(readBroken ? "unreadable when read" : "broken since");
        RemoveWrittenFiles();
        pane.tasks.clear();
        app.m_config.m_rssListFault.clear();
        const CMasterConfig::FileContext files{app.m_logging, app.m_strProgramFolder};
        if (readBroken)
            testsupport::WriteFileText(DataFile("TelmoraSorvaneRss.xml"), broken);
        app.m_config.ReadRSSXML("", files);
        testsupport::WriteFileText(DataFile("TelmoraSorvaneRss.xml"), broken);
        app.m_config.m_bAttachmentListsChanged = 1;
        app.m_config.m_bModified = 1;

        EXPECT_TRUE(saver.Save());

        EXPECT_EQ(testsupport::ReadFileText(DataFile("TelmoraSorvaneRss.xml")), broken);
        EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
        EXPECT_TRUE(fs::exists(DataFile("TelmoraSpamLists.xml")));
        EXPECT_EQ(app.m_config.m_bModified, 0);
        EXPECT_TRUE(prompt.shown.empty());
        ASSERT_EQ(pane.tasks.size(), 1u);
        EXPECT_EQ(pane.tasks[0].text,
                  PageText(string_id::kRssListUnreadable,
                           {"The RSS feed list " + DataFile("TelmoraSorvaneRss.xml") + " cannot be read: " +
                            app.m_config.m_rssListFault.substr(app.m_config.m_rssListFault.find("XML Error"))}));
        for (const auto& entry : fs::directory_iterator(app.m_strDataFolder))
            EXPECT_EQ(entry.path().filename().string().find("_backup_"), std::string::npos) << entry.path();
    }
}

// Fault guarded: a save after an edit of the attachment lists replaced a spam-lists file that
// could not be read with the lists the page showed (none), after a backup, ending the hold on the
// mails with lists the admin never wrote. Now the save leaves it byte for byte, whether it was
// unreadable when the console read it or became so since, writes the other files and says so.
TEST_F(SettingsSaverTest, AnUnreadableSpamListsFileIsLeftAsItIsAndTheRestIsSaved)
{
    const std::string broken = "<Sorvane><KeywordList><KEYWORD WORD=\"lottery\"/><KEYWORD>casino</KEYWORD>";
    for (const bool readBroken : {true, false}) {
        SCOPED_TRACE(readBroken ? "unreadable when read" : "broken since");
        RemoveWrittenFiles();
        pane.tasks.clear();
        const CMasterConfig::FileContext files{app.m_logging, app.m_strProgramFolder};
        testsupport::WriteFileText(DataFile("TelmoraSpamLists.xml"), readBroken ? broken : "<Sorvane/>");
        app.m_config.LoadSpamListsXML("", files);
        testsupport::WriteFileText(DataFile("TelmoraSpamLists.xml"), broken);
        app.m_config.m_badTypes = {"exe"};
        app.m_config.m_bAttachmentListsChanged = 1;
        app.m_config.m_bModified = 1;

        EXPECT_TRUE(saver.Save());

        EXPECT_EQ(testsupport::ReadFileText(DataFile("TelmoraSpamLists.xml")), broken);
        EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
        EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvaneRss.xml")));
        EXPECT_EQ(app.m_config.m_bModified, 0);
        EXPECT_TRUE(prompt.shown.empty());
        ASSERT_EQ(pane.tasks.size(), 1u);
        EXPECT_EQ(pane.tasks[0].text, UnreadableFileText(string_id::kSpamListsUnreadable, app.m_config.m_spamListsFault));
        EXPECT_EQ(pane.tasks[0].text.rfind("The spam-lists file " + DataFile("TelmoraSpamLists.xml") +
                                               " cannot be read (XML Error",
                                           0),
                  0u)
            << pane.tasks[0].text;
        for (const auto& entry : fs::directory_iterator(app.m_strDataFolder))
            EXPECT_EQ(entry.path().filename().string().find("_backup_"), std::string::npos) << entry.path();
    }
}

// Fault guarded: started without a main configuration file, the console never read the feed
// list beside it, and its first save wrote an empty list over every feed and its item keys.
TEST_F(SettingsSaverTest, AFeedListWithoutAMainFileIsReadAndKeptBySaves)
{
    RemoveWrittenFiles();
    app.m_config.m_feeds.clear();
    const std::string list = "<RSSFeeds><RSSLinks><Description>News</Description><Link>https://news.example/</Link>"
                             "<Destination>x@example.com</Destination><ItemKeys><Key seen=\"1767225600\">" +
                             std::string(64, 'a') + "</Key><Pending seen=\"1767225601\" sent=\"1\">" +
                             std::string(64, 'b') + "</Pending></ItemKeys></RSSLinks></RSSFeeds>";
    testsupport::WriteFileText(DataFile("TelmoraSorvaneRss.xml"), list);
    app.LoadConfiguration();
    app.m_config.m_bModified = 1;

    EXPECT_TRUE(saver.Save());

    ASSERT_EQ(app.m_config.m_feeds.size(), 1u);
    const std::string saved = testsupport::ReadFileText(DataFile("TelmoraSorvaneRss.xml"));
    EXPECT_NE(saved.find("<Link>https://news.example/</Link>"), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string(64, 'a')), std::string::npos) << saved;
    // A key whose answer a run could not record stays pending: written as a key, its item would
    // count as mailed.
    EXPECT_NE(saved.find("<Pending seen=\"1767225601\" sent=\"1\">" + std::string(64, 'b') + "</Pending>"),
              std::string::npos)
        << saved;
}

TEST_F(SettingsSaverTest, ClosingAsksOnlyWithUnsavedChanges)
{
    EXPECT_TRUE(saver.CloseFrame());
    EXPECT_TRUE(prompt.asked.empty());

    app.m_config.m_bModified = 1;
    prompt.answers = {false};
    EXPECT_TRUE(saver.CloseFrame());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0], "Save the changes that were made to the configuration?");
    EXPECT_FALSE(fs::exists(DataFile("TelmoraSorvane.xml")));
    EXPECT_TRUE(record.empty());

    prompt.answers = {true};
    EXPECT_TRUE(saver.CloseFrame());
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
    EXPECT_EQ(app.m_config.m_bModified, 0);
}

// Two accounts whose spool folders are one folder (the same text with a trailing '/', or a
// link to it) would delete each other's mails unread; the batch run refuses them, so the
// console does not save them and says which accounts share which folder.
TEST_F(SettingsSaverTest, AccountsSharingASpoolFolderAreNotSaved)
{
    const struct {
        const char* label;
        std::string (*otherFolder)(const std::string& salesFolder);
    } cases[] = {
        {"trailing slash", [](const std::string& folder) { return folder + "/"; }},
        {"link", [](const std::string& folder) {
             const std::string link = folder + "-link";
             fs::create_directory_symlink(folder, link);
             return link;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        app.m_config.m_accounts.clear();
        app.m_config.m_nAccounts = 0;
        prompt.shown.clear();
        RemoveWrittenFiles();
        CAccounts& sales = *app.m_config.AddAccount("sales").Value();
        fs::create_directories(sales.datadir);
        CAccounts& backup = *app.m_config.AddAccount("backup").Value();
        backup.datadir = c.otherFolder(sales.datadir);
        app.m_config.m_bModified = 1;

        EXPECT_FALSE(saver.Save());
        EXPECT_EQ(app.m_config.m_bModified, 1);
        EXPECT_FALSE(fs::exists(DataFile("TelmoraSorvane.xml")));
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Error);
        EXPECT_NE(prompt.shown[0].text.find("The accounts 'sales' and 'backup' use the same spool folder " +
                                            sales.datadir + "/."),
                  std::string::npos)
            << prompt.shown[0].text;
    }
    // Each with a folder of its own, they are saved.
    app.m_config.m_accounts.back()->datadir = app.m_strDataFolder + "backup";
    EXPECT_TRUE(saver.Save());
}

// "Yes, save" with a save that fails keeps the console open: closing would lose the changes.
TEST_F(SettingsSaverTest, FailedSaveAtClosingKeepsTheConsoleOpen)
{
    app.m_config.m_bModified = 1;
    fs::create_directories(DataFile("TelmoraSorvane.xml") + "/inside");
    prompt.answers = {true};
    EXPECT_FALSE(saver.CloseFrame());
    EXPECT_EQ(app.m_config.m_bModified, 1);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Error);
}

// Closing with "Yes" after a change of the schedule ended the console without a word where the
// task cannot be written (here a machine with neither systemd nor cron). The scheduler page
// says why, the other settings are written, and the configuration stays modified with the
// console open and the page's value kept.
TEST_F(SettingsSaverTest, ClosingWithAScheduleThatCannotBeWrittenSavesTheRestAndStaysOpen)
{
    testsupport::TempDir machine;  // empty: neither systemd nor cron
    tasks::ProcessCommandRunner runner;  // nothing reaches it: no scheduler, no command
    tasks::TaskPlatform where = taskstest::MachineIn(machine.Path());
    where.runner = &runner;
    ConsoleTask task(app.m_config, app.m_logging, where);
    EXPECT_FALSE(task.Open().InitTaskScheduler().Ok());
    CMainFrameModel withScheduler{app.m_config, fixture.backend, prompt, status};
    CSchedulerPage* scheduler = ShowSchedulerPage(withScheduler, std::move(task));
    ASSERT_NE(scheduler, nullptr);
    SchedulerForm form = scheduler->Form();
    form.durationHours = 23;
    scheduler->SetForm(form);
    CSettingsSaver closing(app.m_config, fixture.backend, withScheduler, prompt, status, registry);

    prompt.answers = {true};
    EXPECT_FALSE(closing.CloseFrame());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_NE(prompt.shown[0].text.find("neither systemd"), std::string::npos) << prompt.shown[0].text;
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
    EXPECT_EQ(app.m_config.m_bModified, 1);
    EXPECT_EQ(scheduler->Form().durationHours, 23);
}

// After a schedule save that failed on its file, the status line showed only
// "open(<cron.d>/.~sorvane-tmp.sorvane10.Ab12Cd): ...", which names a temporary file and not that
// the schedule was not saved, and it replaced the registry store's line. It now reads as the
// message box begins (the task was not saved, the file it meant to write, why), and the store's
// line stands below it.
TEST_F(SettingsSaverTest, FailedScheduleSaveIsToldBesideTheRegistryStore)
{
    testsupport::TempDir machine;
    const fs::path cronFolder = machine.Path() / "cron.d";
    fs::create_directory(cronFolder);
    QuietRunner runner;
    tasks::TaskPlatform where = taskstest::MachineIn(machine.Path());
    where.runner = &runner;
    ConsoleTask task(app.m_config, app.m_logging, where);
    ASSERT_TRUE(task.Open().InitTaskScheduler().Ok());
    app.m_config.TaskUser = taskstest::CurrentUser();
    CMainFrameModel withScheduler{app.m_config, fixture.backend, prompt, status};
    CSchedulerPage* scheduler = ShowSchedulerPage(withScheduler, std::move(task));
    ASSERT_NE(scheduler, nullptr);
    const platform::RegistryStore store(machine.Path() / "etc/registry.ini");
    // The store names the console's data folder: its line is the bare one.
    ASSERT_TRUE(
        store.WriteValue(kProgramRegistryKey, kDataFolderValueName, platform::RegistryValue(app.m_strDataFolder)).Ok());
    CSettingsSaver console(app.m_config, fixture.backend, withScheduler, prompt, status, store);
    // Both folders root's, as the tests run as root.
    const testsupport::ImmutableFile lockedStore(store.File().parent_path());
    const testsupport::ImmutableFile lockedCron(cronFolder);
    console.CreateRegistryKey();
    ASSERT_FALSE(pane.tasks.empty());
    const std::string storeLine = WithoutTempSuffix(pane.tasks.back().text);
    EXPECT_EQ(storeLine, PageText(string_id::kRegistryStoreNotWritten,
                                  {store.File().string(), "open(" + store.File().parent_path().string() +
                                                              "/.~sorvane-tmp.registry.ini.*): Operation not permitted"}));

    SchedulerForm form = scheduler->Form();
    form.durationHours = 23;
    scheduler->SetForm(form);
    EXPECT_FALSE(console.Save());
    const std::string notSaved =
        PageText(string_id::kTaskNotSaved, {(cronFolder / "sorvane10").string() + " cannot be written: open(" +
                                            cronFolder.string() + "/.~sorvane-tmp.sorvane10.*): Operation not permitted"});
    EXPECT_EQ(WithoutTempSuffix(pane.tasks.back().text), notSaved + "\n\n" + storeLine);
    EXPECT_EQ(pane.tasks.back().logKind, LogKindAdmin);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_TRUE(WithoutTempSuffix(prompt.shown[0].text).starts_with(notSaved)) << prompt.shown[0].text;
    EXPECT_TRUE(fs::exists(DataFile("TelmoraSorvane.xml")));
}

}  // namespace
