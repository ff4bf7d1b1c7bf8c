// "Archive Mails Now" and "Archive Logs Now" on a temporary data folder: the run happens at
// once with what the page shows (even while archiving is off), the ZIP is read back with the
// archive library (libzip), the configuration file stays unwritten until the console saves,
// and a second press in the same period only says that its time has not come.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "archive/CkvArchive.h"
#include "platform/Clock.h"
#include "console/model/CArchivingPage.h"
#include "console/model/CLogPage.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

class ArchiveNowTest : public ::testing::Test {
protected:
    // A run takes what changed before the second it starts in; the files of a test are written
    // in the same second, so the run comes an hour later.
    ArchiveNowTest()
        : m_clock(platform::SystemClock().Now() + std::chrono::hours(1)),
          m_services{m_clock, platform::RegistryStore(m_etc.Path() / "registry.ini"), pane}
    {
    }

    // The entry names of the one ZIP in `folder`.
    static std::vector<std::string> ZipEntries(const fs::path& folder)
    {
        std::vector<fs::path> zips;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".zip")
                zips.push_back(entry.path());
        EXPECT_EQ(zips.size(), 1u) << folder;
        if (zips.empty())
            return {};
        kvArchive::CkvArchive archive;
        EXPECT_TRUE(archive.OpenForReading(zips.front()).Ok());
        auto entries = archive.Entries();
        EXPECT_TRUE(entries.Ok());
        std::vector<std::string> names;
        if (entries.Ok())
            for (const kvArchive::ArchiveEntryInfo& entry : entries.Value())
                names.push_back(entry.name);
        return names;
    }
    static bool HasEntryEndingWith(const std::vector<std::string>& names, const std::string& end)
    {
        for (const std::string& name : names)
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
                return true;
        return false;
    }
    bool PaneSaid(const std::string& text) const
    {
        for (const auto& task : pane.tasks)
            if (task.text == text)
                return true;
        return false;
    }

    consoletest::ConsoleAppBackend fixture;
    consoletest::RecordingStatusPane pane;
    consoletest::RecordingLauncher launcher;
    testsupport::TempDir target;
    testsupport::TempDir m_etc;
    platform::FixedClock m_clock;
    ArchiveNowServices m_services;
};

TEST_F(ArchiveNowTest, ArchiveMailsNowUsesTheShownRowsWhileArchivingIsOff)
{
    CMasterConfig& config = fixture.app.m_config;
    CAccounts* account = config.AddAccount("sales").Value();
    fs::create_directories(account->datadir);
    testsupport::WriteFileText(fs::path(account->datadir) / "4711.send", "Subject: delivered\r\n\r\nbody\r\n");
    config.m_bArchive = 0;
    CArchivingPage page(fixture.app.m_config, fixture.backend, m_services);
    page.InitialUpdate();
    page.Rows().SetFolder(target.Path().string());
    page.Rows().SetDeleteText(page.Rows().DeleteOptions()[DeleteNever]);

    page.ArchiveMailsNow();

    EXPECT_TRUE(HasEntryEndingWith(ZipEntries(target.Path()), "sales/4711.send"));
    EXPECT_TRUE(fs::exists(fs::path(account->datadir) / "4711.send"));  // "No": nothing deleted
    EXPECT_EQ(config.m_strArchiveFolder, target.Path().string());
    EXPECT_FALSE(fs::exists(fixture.app.m_strDataFolder + "TelmoraSorvane.xml"));
    EXPECT_FALSE(pane.tasks.empty());

    pane.tasks.clear();
    page.ArchiveMailsNow();
    EXPECT_TRUE(PaneSaid("time to archive has not come yet"));
}

TEST_F(ArchiveNowTest, ArchiveLogsNowPacksTheLogsFolder)
{
    fixture.app.m_logging.WriteOldLogEntry(LogLevelNormal, LogKindSend, "a line to archive");
    CLogPage page(fixture.app.m_config, fixture.backend, launcher, m_services);
    page.InitialUpdate();
    page.Rows().SetFolder(target.Path().string());

    page.ArchiveLogsNow();

    EXPECT_TRUE(HasEntryEndingWith(ZipEntries(target.Path()), ".log"));
    EXPECT_EQ(fixture.app.m_config.m_strLogArchiveFolder, target.Path().string());
}

}  // namespace
