#include "console/model/CSettingsFolderMove.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "app/DataFolder.h"
#include "platform/InstanceLock.h"
#include "testsupport/FileText.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFiles[] = {"TelmoraSorvane.xml", "TelmoraSorvaneRss.xml", "TelmoraSpamLists.xml",
                                  "TelmoraScheduledDeleting.xml"};

using testsupport::ReadFileText;
using testsupport::WriteFileText;

class SettingsFolderMoveTest : public ::testing::Test {
protected:
    SettingsFolderMoveTest()
    {
        EXPECT_TRUE(registry.CreateKey(kProgramRegistryKey).Ok());
        oldFolder = app.m_strDataFolder;
        for (const char* name : kFiles)
            WriteFileText(oldFolder + name, std::string("old ") + name);
    }
    std::string Target(const char* sub = "moved") const { return target.Folder() + sub + "/"; }

    consoletest::ConsoleAppBackend fixture;
    CSorvane10App& app = fixture.app;
    testsupport::TempDir target;
    testsupport::TempDir etc;
    platform::RegistryStore registry{etc.Path() / "registry.ini"};
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    CMainFrameModel frame{app.m_config, fixture.backend, prompt, pane};
    CSettingsSaver saver{app.m_config, fixture.backend, frame, prompt, registry};
    CSettingsFolderMove move{app, saver, prompt};
    std::string oldFolder;
};

TEST_F(SettingsFolderMoveTest, MovesAllFourFilesIntoANewFolder)
{
    const std::string oldLog = app.m_logging.TodaysLogFilePath(LogKindAdmin);
    move.MoveTo(target.Folder() + "moved");  // without the trailing slash
    const std::string folder = Target();
    for (const char* name : kFiles) {
        EXPECT_EQ(ReadFileText(folder + name), std::string("old ") + name);
        EXPECT_FALSE(fs::exists(oldFolder + name));
    }
    EXPECT_EQ(app.m_strDataFolder, folder);
    EXPECT_EQ(app.m_config.m_strDataFolder, folder);
    EXPECT_EQ(app.m_logging.Settings().dataFolder, folder);
    EXPECT_EQ(app.m_config.m_bModified, 1);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Config was moved to new folder: " + folder);
    // The move is logged in the folder it leaves.
    EXPECT_NE(ReadFileText(oldLog).find("Application settings path changed to " + folder), std::string::npos);
    // A run started in the new folder finds the console's single-instance lock there.
    const auto run = platform::InstanceLock::Acquire(folder);
    ASSERT_TRUE(run.Ok()) << run.Error().text;
    EXPECT_EQ(run.Value().Role(), platform::InstanceRole::Second);
}

// A folder on another file system (here the tmpfs of /dev/shm) cannot take the files by a
// rename; each is copied and the old one removed only after its copy is complete.
TEST_F(SettingsFolderMoveTest, MovesAcrossFileSystemsByCopying)
{
    ASSERT_TRUE(fs::is_directory("/dev/shm")) << "the test needs a tmpfs at /dev/shm";
    const fs::path other = fs::path("/dev/shm") / ("sorvane-move-" + std::to_string(::getpid()));
    fs::remove_all(other);
    move.MoveTo(other.string());
    for (const char* name : kFiles) {
        EXPECT_EQ(ReadFileText(other / name), std::string("old ") + name) << name;
        EXPECT_FALSE(fs::exists(oldFolder + name)) << name;
        EXPECT_EQ(fs::status(other / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Config was moved to new folder: " + other.string() + "/");
    fs::remove_all(other);
}

// The old program wrote the new folder into the registry only at the next save, so a "No" on
// closing left it pointing at the folder the files had just left.
TEST_F(SettingsFolderMoveTest, NewFolderIsInTheRegistryAtOnce)
{
    move.MoveTo(Target());
    EXPECT_EQ(ReadDataFolderFromRegistry(registry), Target());
}

TEST_F(SettingsFolderMoveTest, FileInTheNewFolderIsKeptAsOld)
{
    fs::create_directories(Target());
    WriteFileText(Target() + "TelmoraSorvane.xml", "was there");
    move.MoveTo(Target());
    EXPECT_EQ(ReadFileText(Target() + "TelmoraSorvane.old"), "was there");
    EXPECT_EQ(ReadFileText(Target() + "TelmoraSorvane.xml"), "old TelmoraSorvane.xml");
    EXPECT_TRUE(move.Failures().empty());
}

// The old program said "Config was moved" even when files stayed behind.
TEST_F(SettingsFolderMoveTest, EveryFileThatStaysIsReported)
{
    fs::create_directories(Target());
    WriteFileText(Target() + "TelmoraSorvaneRss.xml", "there");
    WriteFileText(Target() + "TelmoraSorvaneRss.old", "older");
    move.MoveTo(Target());
    ASSERT_EQ(move.Failures().size(), 1u);
    EXPECT_EQ(move.Failures()[0].rfind("TelmoraSorvaneRss.xml: ", 0), 0u) << move.Failures()[0];
    EXPECT_TRUE(fs::exists(oldFolder + "TelmoraSorvaneRss.xml"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompt.shown[0].text.find("Config was moved"), std::string::npos);
    EXPECT_NE(prompt.shown[0].text.find("TelmoraSorvaneRss.xml"), std::string::npos);
}

TEST_F(SettingsFolderMoveTest, SameFolderByAnotherNameDoesNothing)
{
    fs::create_directory_symlink(fs::path(oldFolder).parent_path(), target.Path() / "link");
    const std::string spellings[] = {oldFolder, oldFolder.substr(0, oldFolder.size() - 1), oldFolder + "./",
                                     target.Folder() + "link"};
    for (const std::string& spelling : spellings) {
        move.MoveTo(spelling);
        EXPECT_EQ(app.m_strDataFolder, oldFolder) << spelling;
    }
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(app.m_config.m_bModified, 0);
    EXPECT_FALSE(fs::exists(oldFolder + "Logs"));
    EXPECT_FALSE(registry.ReadValue(kProgramRegistryKey, kDataFolderValueName).Value().has_value());
}

TEST_F(SettingsFolderMoveTest, CancelledChoiceIsLoggedAndShownOnlyWithAnError)
{
    move.ReportNoFolder(0);
    EXPECT_TRUE(prompt.shown.empty());
    const std::string log = ReadFileText(app.m_logging.TodaysLogFilePath(LogKindAdmin));
    EXPECT_NE(log.find("Error selecting folder " + oldFolder), std::string::npos);
    move.ReportNoFolder(ENOENT);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Error selecting folder " + oldFolder + "\nNo such file or directory");
}

}  // namespace
