#include "console/model/CSettingsFolderMove.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ConsoleFakes.h"
#include "FakeConsoleBackend.h"
#include "config/CMasterConfig.h"
#include "config/DataFolder.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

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
        backend.dataFolder = data.Folder();
        oldFolder = backend.dataFolder;
        for (const char* name : kFiles)
            WriteFileText(oldFolder + name, std::string("old ") + name);
    }
    std::string Target(const char* sub = "moved") const { return target.Folder() + sub + "/"; }

    testsupport::TempDir data;
    CMasterConfig config;
    consoletest::FakeConsoleBackend backend;
    testsupport::TempDir target;
    testsupport::TempDir etc;
    platform::RegistryStore registry{etc.Path() / "registry.ini"};
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    StatusLine status{pane};
    CMainFrameModel frame{config, backend, prompt, status};
    CSettingsSaver saver{config, backend, frame, prompt, status, registry};
    CSettingsFolderMove move{config, backend, saver, prompt};
    std::string oldFolder;
};

TEST_F(SettingsFolderMoveTest, MovesAllFourFilesIntoANewFolder)
{
    move.MoveTo(target.Folder() + "moved");  // without the trailing slash
    const std::string folder = Target();
    for (const char* name : kFiles) {
        EXPECT_EQ(ReadFileText(folder + name), std::string("old ") + name);
        EXPECT_FALSE(fs::exists(oldFolder + name));
    }
    EXPECT_EQ(backend.calls, std::vector<std::string>{"data folder " + folder});
    EXPECT_EQ(config.m_bModified, 1);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Config was moved to new folder: " + folder);
    EXPECT_EQ(backend.logged, std::vector<std::string>{"Application settings path changed to " + folder});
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

// Fault guarded: a link whose target is gone counted as no file and stayed behind, so the new
// folder had no spam-lists file, which the runs take as no lists at all, and the move said all
// was moved. It moves as it is, and a file that cannot be read stays one.
TEST_F(SettingsFolderMoveTest, ALinkWhoseTargetIsGoneMovesAsItIs)
{
    fs::remove(oldFolder + "TelmoraSpamLists.xml");
    fs::create_symlink(data.Folder() + "gone.xml", oldFolder + "TelmoraSpamLists.xml");
    fs::create_directories(Target());
    fs::create_symlink(data.Folder() + "also-gone.xml", Target() + "TelmoraSorvaneRss.xml");
    move.MoveTo(Target());
    EXPECT_TRUE(move.Failures().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(oldFolder + "TelmoraSpamLists.xml")));
    EXPECT_EQ(fs::read_symlink(Target() + "TelmoraSpamLists.xml"), data.Folder() + "gone.xml");
    EXPECT_EQ(fs::read_symlink(Target() + "TelmoraSorvaneRss.old"), data.Folder() + "also-gone.xml");
    EXPECT_EQ(ReadFileText(Target() + "TelmoraSorvaneRss.xml"), "old TelmoraSorvaneRss.xml");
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
        EXPECT_EQ(backend.dataFolder, oldFolder) << spelling;
    }
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(config.m_bModified, 0);
    EXPECT_TRUE(backend.logged.empty());
    EXPECT_FALSE(registry.ReadValue(kProgramRegistryKey, kDataFolderValueName).Value().has_value());
}

TEST_F(SettingsFolderMoveTest, CancelledChoiceIsLoggedAndShownOnlyWithAnError)
{
    move.ReportNoFolder(0);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(backend.logged, std::vector<std::string>{"Error selecting folder " + oldFolder + "\n"});
    move.ReportNoFolder(ENOENT);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Error selecting folder " + oldFolder + "\nNo such file or directory");
}

}  // namespace
