// The archiving runs on a temporary data folder with files of chosen modification times, a
// temporary registry store and a fixed clock. The clock stands in a year with the calendar of
// 2026, decades ahead of the real one: a file's status-change time, which the disk sets to the
// real time, then lies before every run, and its chosen modification time decides. Archives
// are read back with Python's zipfile.
#include "archive/CkvArchiveManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "archive/CkvArchive.h"
#include "archive/ArchiveState.h"
#include "archive/ArchiveTestFiles.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using kvArchive::CkvArchiveManager;
using testsupport::EntryNameOf;
using testsupport::ReadFileText;
using testsupport::ReadZipEntries;
using testsupport::WriteFileText;

namespace {

constexpr const char* kKey = "SOFTWARE\\DRAVEL\\SORVANE\\V4";
using std::chrono::hours;
using std::chrono::seconds;
constexpr seconds kDay(86400);

struct Shown {
    std::string text;
    bool withLogLink;
};

class ArchiveRunTest : public ::testing::Test {
protected:
    ArchiveRunTest() : m_now(platform::MakeLocalTime(2093, 3, 10, 10, 0, 0)), m_clock(m_now)
    {
        m_config.m_strDataFolder = m_root.Folder() + "data/";
        m_config.m_bArchive = 1;
        m_config.m_bLogArchive = 1;
        m_config.m_strArchiveFolder = m_root.Folder() + "archives";
        m_config.m_strLogArchiveFolder = m_root.Folder() + "archives";
        auto account = m_config.AddAccount("sales");
        EXPECT_TRUE(account.Ok());
        m_sales = account.Value();
        std::filesystem::create_directories(m_sales->datadir + "/BadEmails");
        LogSettings settings;
        settings.dataFolder = m_logRoot.Folder();
        m_log.Configure(settings);
    }

    CkvArchiveManager Manager()
    {
        return CkvArchiveManager({m_config, m_log, m_clock, platform::RegistryStore(Registry()), kKey,
                                  [this](const std::string& text, bool link) { m_shown.push_back({text, link}); },
                                  [this](const CAccounts& account, const std::string& id) {
                                      return m_recorded.count(account.m_strName + "/" + id) > 0;
                                  }});
    }
    std::filesystem::path Registry() const { return m_root.Path() / "registry.ini"; }
    std::filesystem::path Data() const { return m_config.m_strDataFolder; }
    std::filesystem::path Sales() const { return m_sales->datadir; }
    std::filesystem::path Archive(const std::string& name) const { return m_root.Path() / "archives" / name; }

    // A file with the given bytes, last modified at `modified`.
    std::filesystem::path File(const std::filesystem::path& path, const std::string& bytes, platform::TimePoint modified)
    {
        std::filesystem::create_directories(path.parent_path());
        WriteFileText(path, bytes);
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
        const timespec times[2] = {{since / 1000000000, since % 1000000000}, {since / 1000000000, since % 1000000000}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }

    // The state of an earlier successful run at `last`.
    void StoreEarlierRun(const char* timeValue, const char* firstValue, platform::TimePoint last)
    {
        const platform::RegistryStore store(Registry());
        ASSERT_TRUE(store.WriteValue(kKey, timeValue, kvArchive::StoredSeconds(last)).Ok());
        ASSERT_TRUE(store.WriteValue(kKey, firstValue, std::string("TRUE")).Ok());
    }
    std::optional<platform::RegistryValue> Stored(const char* name) const
    {
        auto value = platform::RegistryStore(Registry()).ReadValue(kKey, name);
        EXPECT_TRUE(value.Ok());
        return value.Ok() ? value.Value() : std::nullopt;
    }
    std::string LogText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_logRoot.Path()))
            if (entry.is_regular_file())
                text += ReadFileText(entry.path());
        return text;
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
    // The entries of every archive written so far.
    std::multimap<std::string, std::string> AllArchivedEntries() const
    {
        std::multimap<std::string, std::string> entries;
        std::error_code error;
        for (const auto& archive : std::filesystem::directory_iterator(m_root.Path() / "archives", error))
            for (auto& entry : ReadZipEntries(archive.path()))
                entries.insert(std::move(entry));
        return entries;
    }

    testsupport::TempDir m_root;
    testsupport::TempDir m_logRoot;
    platform::TimePoint m_now;
    platform::FixedClock m_clock;
    CMasterConfig m_config;
    CAccounts* m_sales = nullptr;
    CLogging m_log{m_clock};
    std::vector<Shown> m_shown;
    std::set<std::string> m_recorded;  // "<account>/<ID>" of the mails the database holds rows of
};

TEST_F(ArchiveRunTest, FirstRunArchivesEveryDeliveredAndBadMailIntoTheAllArchive)
{
    const auto old = File(Sales() / "old.send", "old mail\r\n", m_now - 400 * kDay);
    const auto recent = File(Sales() / "recent.SEND", "recent mail\r\n", m_now - hours(1));
    const auto bad = File(Sales() / "BadEmails" / "bad.mail", "bad mail\r\n", m_now - 40 * kDay);
    File(Sales() / "waiting.mail", "not delivered yet", m_now - hours(2));
    File(Sales() / "BadEmails" / "note.send", "not a bad mail", m_now - hours(2));
    std::vector<std::string> failures;
    m_log.SetFailureSink([&](std::string_view text) { failures.emplace_back(text); });

    Manager().ArchiveMails(false);
    m_log.SetFailureSink({});

    const auto archive = Archive("TsorvaneArchive_All_2093_03_10.zip");
    EXPECT_EQ(ReadZipEntries(archive), (std::map<std::string, std::string>{{EntryNameOf(old), "old mail\r\n"},
                                                                           {EntryNameOf(recent), "recent mail\r\n"},
                                                                           {EntryNameOf(bad), "bad mail\r\n"}}));
    EXPECT_TRUE(std::filesystem::exists(old)) << "DeleteNever keeps the files";
    EXPECT_EQ(Stored("LastArchiveTime"), platform::RegistryValue(kvArchive::StoredSeconds(m_now)));
    EXPECT_EQ(Stored("FirstArchive"), platform::RegistryValue(std::string("TRUE")));
    EXPECT_TRUE(Logged("Archiving 3 files of account sales in file " + archive.string() + " "));
    EXPECT_TRUE(Logged("Archiving Complete of 3 files (0.03 Kb) in "));
    EXPECT_TRUE(m_shown.empty()) << "a batch run shows nothing";
    EXPECT_TRUE(failures.empty()) << "a completed archive is no failure of the run: " << failures.front();
}

// The last run began at `last`; a file modified in that very second was left to this run; one a
// second earlier was archived then.
TEST_F(ArchiveRunTest, APeriodRunTakesEveryFileModifiedSinceTheLastRunBegan)
{
    const platform::TimePoint last = m_now - kDay - seconds(1);
    StoreEarlierRun("LastArchiveTime", "FirstArchive", last);
    const auto atEdge = File(Sales() / "edge.send", "at the edge", last);
    File(Sales() / "before.send", "archived last time", last - seconds(1));
    File(Sales() / "older.send", "archived long ago", last - 3 * kDay);
    const auto after = File(Sales() / "after.send", "new", last + hours(5));
    // Missed by the period but newer than the last run: a run that did not happen meanwhile
    // must not let it fall between two archives.
    const auto late = File(Sales() / "BadEmails" / "late.mail", "late", last + seconds(1));

    Manager().ArchiveMails(false);

    EXPECT_EQ(ReadZipEntries(Archive("TsorvaneArchive_2093_03_10.zip")),
              (std::map<std::string, std::string>{
                  {EntryNameOf(atEdge), "at the edge"}, {EntryNameOf(after), "new"}, {EntryNameOf(late), "late"}}));
    EXPECT_EQ(Stored("LastArchiveTime"), platform::RegistryValue(kvArchive::StoredSeconds(m_now)));
}

TEST_F(ArchiveRunTest, ARunIsDueOnlyWhenMoreThanItsPeriodHasPassed)
{
    StoreEarlierRun("LastArchiveTime", "FirstArchive", m_now - kDay);
    File(Sales() / "a.send", "a", m_now - hours(1));

    Manager().ArchiveMails(true);
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() / "archives" / "TsorvaneArchive_2093_03_10.zip"));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, "time to archive has not come yet");
    EXPECT_FALSE(m_shown[0].withLogLink);
    EXPECT_FALSE(Logged("time to archive")) << "nothing is logged";

    m_clock.Advance(seconds(1));
    Manager().ArchiveMails(true);
    EXPECT_TRUE(std::filesystem::exists(Archive("TsorvaneArchive_2093_03_10.zip")));
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[1].text.rfind("Archiving Complete of 1 files", 0), 0u) << m_shown[1].text;
    EXPECT_TRUE(m_shown[1].withLogLink);
}

TEST_F(ArchiveRunTest, TheOnSwitchHoldsOnlyForBatchRuns)
{
    m_config.m_bArchive = 0;
    File(Sales() / "a.send", "a", m_now - hours(1));
    Manager().ArchiveMails(false);
    EXPECT_FALSE(std::filesystem::exists(Registry()));
    Manager().ArchiveMails(true);
    EXPECT_TRUE(std::filesystem::exists(Archive("TsorvaneArchive_All_2093_03_10.zip")));
}

struct PeriodCase {
    const char* label;
    int period;
    seconds length;
    const char* archiveName;
};

class ArchivePeriodTest : public ArchiveRunTest, public ::testing::WithParamInterface<PeriodCase> {};

// 10 March 2093 is a Tuesday in the week that starts on Monday 9 March, week 10 of "%W".
TEST_P(ArchivePeriodTest, TheArchiveIsNamedAfterThePeriodAndTheNextRunIsDueOnePeriodLater)
{
    m_config.m_nArchivePeriod = GetParam().period;
    StoreEarlierRun("LastArchiveTime", "FirstArchive", m_now - GetParam().length - seconds(1));
    File(Sales() / "a.send", "a", m_now - hours(1));
    Manager().ArchiveMails(false);
    EXPECT_EQ(testsupport::FolderEntries(m_root.Path() / "archives"), std::vector<std::string>{GetParam().archiveName});

    File(Sales() / "b.send", "b", m_now + hours(1));
    m_clock.Advance(GetParam().length);
    Manager().ArchiveMails(false);
    EXPECT_EQ(ReadZipEntries(Archive(GetParam().archiveName)).size(), 1u) << "not due after exactly one period";
}

INSTANTIATE_TEST_SUITE_P(Periods, ArchivePeriodTest,
                         ::testing::Values(PeriodCase{"Daily", ArchiveDaily, kDay, "TsorvaneArchive_2093_03_10.zip"},
                                           PeriodCase{"Weekly", ArchiveWeekly, 7 * kDay, "TsorvaneArchive_2093_10.zip"},
                                           PeriodCase{"Monthly", ArchiveMonthly, 30 * kDay, "TsorvaneArchive_2093_03.zip"}),
                         testsupport::ByLabel());

TEST_F(ArchiveRunTest, ASecondRunTheNextPeriodTakesOnlyTheNewFiles)
{
    const auto first = File(Sales() / "first.send", "first", m_now - 5 * kDay);
    Manager().ArchiveMails(false);
    const auto second = File(Sales() / "second.send", "second", m_now + hours(3));
    m_clock.Advance(kDay + seconds(1));
    Manager().ArchiveMails(false);

    EXPECT_EQ(ReadZipEntries(Archive("TsorvaneArchive_All_2093_03_10.zip")),
              (std::map<std::string, std::string>{{EntryNameOf(first), "first"}}));
    EXPECT_EQ(ReadZipEntries(Archive("TsorvaneArchive_2093_03_11.zip")),
              (std::map<std::string, std::string>{{EntryNameOf(second), "second"}}));
}

struct DeleteCase {
    const char* label;
    int mode;
    bool archived;
    bool deleted;
};

class ArchiveDeleteModeTest : public ArchiveRunTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ArchiveDeleteModeTest, EachModeArchivesAndDeletesAsItSays)
{
    m_config.m_nArchiveDeleteMode = GetParam().mode;
    const auto sent = File(Sales() / "a.send", "sent", m_now - hours(1));
    const auto bad = File(Sales() / "BadEmails" / "b.mail", "bad", m_now - hours(1));
    Manager().ArchiveMails(false);

    const auto archive = Archive("TsorvaneArchive_All_2093_03_10.zip");
    EXPECT_EQ(std::filesystem::exists(archive), GetParam().archived);
    if (GetParam().archived) {
        EXPECT_EQ(ReadZipEntries(archive).size(), 2u);
    }
    EXPECT_EQ(std::filesystem::exists(sent), !GetParam().deleted);
    EXPECT_EQ(std::filesystem::exists(bad), !GetParam().deleted);
    EXPECT_EQ(Logged("empty archive , deleting " + archive.string()), !GetParam().archived);
    EXPECT_TRUE(Stored("LastArchiveTime").has_value());
}

INSTANTIATE_TEST_SUITE_P(Modes, ArchiveDeleteModeTest,
                         ::testing::Values(DeleteCase{"Never", DeleteNever, true, false},
                                           DeleteCase{"AfterArchiving", DeleteAfterArchiving, true, true},
                                           DeleteCase{"WithoutArchiving", DeleteWithoutArchiving, false, true}),
                         testsupport::ByLabel());

// A run killed inside the rename that marked a mail delivered left its queued name on the
// delivered file. Deleting only the delivered name would leave the mail queued, and the next
// delivery would send it again: the queued name goes first. A queued mail of its own, with the
// same ID, is no second name and stays. Fault guarded: the queued name outlived the archived
// file and the mail was delivered twice.
TEST_F(ArchiveRunTest, ADeliveredFileLosesAQueuedNameAKilledRunLeftBeforeItIsDeleted)
{
    m_config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    const auto twice = File(Sales() / "A.send", "a", m_now - hours(1));
    std::filesystem::create_hard_link(twice, Sales() / "A.mail");
    File(Sales() / "B.send", "b", m_now - hours(1));
    const auto queued = File(Sales() / "B.mail", "b again", m_now - hours(1));
    Manager().ArchiveMails(false);

    EXPECT_EQ(AllArchivedEntries().size(), 2u);
    EXPECT_EQ(testsupport::FolderEntries(Sales()), (std::vector<std::string>{"B.mail", "BadEmails"}));
    EXPECT_EQ(ReadFileText(queued), "b again");
}

TEST_F(ArchiveRunTest, WithoutDatabaseALeaveOnServerAccountKeepsItsFilesInEveryDeleteMode)
{
    m_sales->leavemail = 1;
    for (const int mode : {DeleteAfterArchiving, DeleteWithoutArchiving}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(Registry());
        m_config.m_nArchiveDeleteMode = mode;
        const auto sent = File(Sales() / "a.send", "sent", m_now - hours(1));
        Manager().ArchiveMails(false);
        EXPECT_TRUE(std::filesystem::exists(sent));
    }
    m_config.UseDatabase = 1;
    m_recorded = {"sales/a"};
    std::filesystem::remove(Registry());
    m_config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    Manager().ArchiveMails(false);
    EXPECT_FALSE(std::filesystem::exists(Sales() / "a.send")) << "with the database the files go";
}

// A leave-on-server mail whose statistics row was never written (or that the database cannot
// confirm) would be received again once its file is gone: the file stays.
TEST_F(ArchiveRunTest, ALeaveOnServerMailWithoutItsStatisticsRowKeepsItsFile)
{
    m_sales->leavemail = 1;
    m_config.UseDatabase = 1;
    m_config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    m_recorded = {"sales/A"};
    const auto recorded = File(Sales() / "A.send", "a", m_now - hours(1));
    const auto unrecorded = File(Sales() / "B.send", "b", m_now - hours(1));
    Manager().ArchiveMails(false);
    EXPECT_FALSE(std::filesystem::exists(recorded));
    EXPECT_TRUE(std::filesystem::exists(unrecorded));
}

TEST_F(ArchiveRunTest, AnEmptyFolderSettingArchivesBelowTheDataFolder)
{
    m_config.m_strArchiveFolder.clear();
    File(Sales() / "a.send", "a", m_now - hours(1));
    Manager().ArchiveMails(false);
    EXPECT_EQ(m_config.m_strArchiveFolder, m_config.m_strDataFolder + "Archives");
    EXPECT_TRUE(std::filesystem::exists(Data() / "Archives" / "TsorvaneArchive_All_2093_03_10.zip"));
    EXPECT_TRUE(Logged("Archiving folder  does not exist. Set default to " + m_config.m_strDataFolder + "Archives"));
}

// --- failures: nothing is deleted that is not safely in an archive, and no file is taken twice ---

TEST_F(ArchiveRunTest, AnArchiveFolderThatCannotBeCreatedDeletesNothing)
{
    WriteFileText(m_root.Path() / "blocker", "a file where a folder should be");
    m_config.m_strArchiveFolder = (m_root.Path() / "blocker" / "archives").string();
    m_config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    const auto sent = File(Sales() / "a.send", "sent", m_now - hours(1));
    Manager().ArchiveMails(true);

    EXPECT_TRUE(std::filesystem::exists(sent));
    EXPECT_TRUE(Logged("Archiving error cannot create archive " + m_config.m_strArchiveFolder +
                       "/TsorvaneArchive_All_2093_03_10.zip : "));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(Stored("LastArchiveTime"), platform::RegistryValue(kvArchive::StoredSeconds(m_now)));
    EXPECT_EQ(Stored("FirstArchive"), platform::RegistryValue(std::string("TRUE")));
}

// The write of the archive runs into the file-size limit, as on a full disk: the earlier
// archive of the period stays as it was and no file is deleted.
TEST_F(ArchiveRunTest, AFailedArchiveWriteDeletesNothingAndKeepsTheEarlierArchive)
{
    m_config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    const platform::TimePoint last = m_now - kDay - seconds(1);
    StoreEarlierRun("LastArchiveTime", "FirstArchive", last);
    const auto archive = Archive("TsorvaneArchive_2093_03_10.zip");
    {
        std::filesystem::create_directories(archive.parent_path());
        const auto earlier = File(m_root.Path() / "earlier.send", "archived earlier today", last);
        kvArchive::CkvArchive earlierRun;
        ASSERT_TRUE(earlierRun.Create(archive).Ok());
        ASSERT_TRUE(earlierRun.AddFile(earlier, std::filesystem::file_size(earlier)).Ok());
        ASSERT_TRUE(earlierRun.Close().Ok());
    }
    const std::string before = ReadFileText(archive);
    const std::string large = testsupport::IncompressibleBytes(400000);
    const auto big = File(Sales() / "big.send", large, m_now - hours(1));
    const auto small = File(Sales() / "BadEmails" / "small.mail", "small", m_now - hours(1));

    testsupport::WithFileSizeLimit(64 * 1024, [this] { Manager().ArchiveMails(false); });

    EXPECT_TRUE(ReadFileText(big) == large) << "the mail changed";
    EXPECT_TRUE(std::filesystem::exists(small));
    EXPECT_TRUE(ReadFileText(archive) == before) << "the earlier archive changed";
    EXPECT_EQ(testsupport::FolderEntries(archive.parent_path()), std::vector<std::string>{archive.filename().string()});
    // The cause follows on the same log line, its line break shown as "\n".
    EXPECT_TRUE(Logged("Error while processing archive " + archive.string() + "\\n"));
    EXPECT_TRUE(Logged("archiving incomplete"));
    EXPECT_EQ(Stored("LastArchiveTime"), platform::RegistryValue(kvArchive::StoredSeconds(m_now)));
}

// An account whose folder path is a file fails at every run; the others' mails go into the
// archives once, not again at each run while the failure lasts.
TEST_F(ArchiveRunTest, AFailingAccountDoesNotMakeLaterRunsArchiveTheSameMailsAgain)
{
    auto broken = m_config.AddAccount("broken");
    ASSERT_TRUE(broken.Ok());
    WriteFileText(broken.Value()->datadir, "a file where the account folder should be");
    const auto first = File(Sales() / "e.send", "first mail", m_now - hours(1));
    std::filesystem::path second;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        Manager().ArchiveMails(false);
        EXPECT_TRUE(Logged("Archiving error for folder " + broken.Value()->datadir));
        if (run == 1)
            second = File(Sales() / "BadEmails" / "f.mail", "second mail", m_clock.Now() + hours(1));
        m_clock.Advance(kDay + seconds(1));
    }
    EXPECT_EQ(AllArchivedEntries(), (std::multimap<std::string, std::string>{
                                        {EntryNameOf(first), "first mail"}, {EntryNameOf(second), "second mail"}}));
}

// Delivery renames "x.mail" to "x.send", which keeps the modification time from before the
// last run: the rename itself (the status-change time) makes the file new. The clock is the
// real one here, since the rename's status-change time is.
TEST_F(ArchiveRunTest, AMailDeliveredAfterARunIsArchivedByTheNext)
{
    m_clock.Set(std::chrono::time_point_cast<std::chrono::seconds>(platform::SystemClock().Now()));
    const auto waiting = File(Sales() / "x.mail", "delivered later", m_clock.Now() - hours(1));
    Manager().ArchiveMails(false);
    EXPECT_TRUE(AllArchivedEntries().empty());

    const auto delivered = Sales() / "x.send";
    std::filesystem::rename(waiting, delivered);
    m_clock.Advance(kDay + seconds(1));
    Manager().ArchiveMails(false);
    EXPECT_EQ(AllArchivedEntries(),
              (std::multimap<std::string, std::string>{{EntryNameOf(delivered), "delivered later"}}));
}

TEST_F(ArchiveRunTest, AStateStoreThatCannotBeReadSkipsTheRun)
{
    std::filesystem::create_directories(Registry());  // a folder where the file should be
    const auto sent = File(Sales() / "a.send", "a", m_now - hours(1));
    m_config.m_nArchiveDeleteMode = DeleteWithoutArchiving;
    Manager().ArchiveMails(false);

    EXPECT_TRUE(std::filesystem::exists(sent));
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() / "archives"));
    EXPECT_TRUE(Logged("archiving skipped: the archiving state cannot be read: "));
}

class MonthlyArchiveTest : public ArchiveRunTest {
protected:
    // A monthly run on 1 March that archives `sent` into "TsorvaneArchive_2093_03.zip".
    std::filesystem::path RunOnFirstOfMarch(const std::string& bytes)
    {
        m_config.m_nArchivePeriod = ArchiveMonthly;
        m_clock.Set(platform::MakeLocalTime(2093, 3, 1, 10, 0, 0));
        StoreEarlierRun("LastArchiveTime", "FirstArchive", m_clock.Now() - 31 * kDay);
        const auto sent = File(Sales() / "4711.send", bytes, m_clock.Now() - hours(1));
        Manager().ArchiveMails(false);
        return sent;
    }
    // The next monthly run, 30 days and a second later: still March, so the same archive.
    void RunOn31stOfMarch()
    {
        m_clock.Advance(30 * kDay + seconds(1));
        Manager().ArchiveMails(false);
    }
};

TEST_F(MonthlyArchiveTest, AReopenedPeriodArchiveWithoutNewFilesIsKept)
{
    RunOnFirstOfMarch("a");
    const auto archive = Archive("TsorvaneArchive_2093_03.zip");
    const std::string before = ReadFileText(archive);
    std::vector<std::string> failures;
    m_log.SetFailureSink([&](std::string_view text) { failures.emplace_back(text); });
    RunOn31stOfMarch();
    m_log.SetFailureSink({});

    EXPECT_TRUE(ReadFileText(archive) == before) << "the earlier archive changed";
    EXPECT_FALSE(Logged("empty archive , deleting"));
    EXPECT_TRUE(Logged("no new files for archive " + archive.string()));
    EXPECT_TRUE(failures.empty()) << "a run with nothing new to archive is no failure: " << failures.front();
}

TEST_F(MonthlyArchiveTest, AMailArchivedTwiceInOnePeriodKeepsBothEntries)
{
    const auto sent = RunOnFirstOfMarch("first delivery");
    File(sent, "second delivery", m_clock.Now() + kDay);
    RunOn31stOfMarch();

    EXPECT_EQ(ReadZipEntries(Archive("TsorvaneArchive_2093_03.zip")),
              (std::map<std::string, std::string>{
                  {EntryNameOf(sent), "first delivery"},
                  {EntryNameOf(Sales() / "4711_2.send"), "second delivery"}}));
}

TEST_F(ArchiveRunTest, TheLogRunArchivesTheLogFilesAndLogsNoEmptyArchive)
{
    const auto log = File(Data() / "Logs" / "sorvanerecv_2093-03-09.log", "receive log\n", m_now - kDay);
    File(Data() / "Logs" / "sorvanerecv_2093-03-01.log.1", "rotated, not taken", m_now - kDay);
    m_config.m_nLogArchiveDeleteMode = DeleteAfterArchiving;
    Manager().ArchiveLogs(false);

    EXPECT_EQ(ReadZipEntries(Archive("TsorvaneLogArchive_All_2093_03_10.zip")),
              (std::map<std::string, std::string>{{EntryNameOf(log), "receive log\n"}}));
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(Stored("FirstLogArchive"), platform::RegistryValue(std::string("TRUE")));
    EXPECT_FALSE(Stored("FirstArchive").has_value());

    m_config.m_nLogArchiveDeleteMode = DeleteWithoutArchiving;
    m_clock.Advance(kDay + seconds(1));
    Manager().ArchiveLogs(false);
    EXPECT_FALSE(Logged("empty archive , deleting")) << "only the mail run logs it";
}

}  // namespace
