// The console's backend over the running program where the page models' tests use a fake: the
// data folder move as the program sees it.
#include "console/backend/AppBackend.h"

#include <gtest/gtest.h>

#include "ConsoleAppBackend.h"
#include "config/DataFolder.h"
#include "console/model/CSettingsFolderMove.h"
#include "platform/InstanceLock.h"
#include "platform/LogLine.h"
#include "testsupport/FileText.h"

namespace {

using namespace console;

// The program, its configuration, its logs and its single-instance lock follow the moved data
// folder; the move itself is the last line of the folder it leaves.
TEST(AppBackendDataFolder, TheProgramFollowsTheMovedFolder)
{
    consoletest::ConsoleAppBackend fixture;
    CSorvane10App& app = fixture.app;
    testsupport::TempDir target;
    testsupport::TempDir etc;
    platform::RegistryStore registry{etc.Path() / "registry.ini"};
    ASSERT_TRUE(registry.CreateKey(kProgramRegistryKey).Ok());
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    StatusLine status{pane};
    CMainFrameModel frame{app.m_config, fixture.backend, prompt, status};
    CSettingsSaver saver{app.m_config, fixture.backend, frame, prompt, status, registry};
    CSettingsFolderMove move{app.m_config, fixture.backend, saver, prompt};
    const std::string oldLog = app.m_logging.TodaysLogFilePath(LogKindAdmin);

    const std::string folder = target.Folder() + "moved/";
    move.MoveTo(folder);
    EXPECT_EQ(app.m_strDataFolder, folder);
    EXPECT_EQ(app.m_config.m_strDataFolder, folder);
    EXPECT_EQ(app.m_logging.Settings().dataFolder, folder);
    EXPECT_EQ(fixture.backend.DataFolder(), folder);
    EXPECT_NE(testsupport::ReadFileText(oldLog).find("Application settings path changed to " + folder),
              std::string::npos);
    // A run started in the new folder finds the console's single-instance lock there.
    const auto run = platform::InstanceLock::Acquire(folder);
    ASSERT_TRUE(run.Ok()) << run.Error().text;
    EXPECT_EQ(run.Value().Role(), platform::InstanceRole::Second);
}

}  // namespace
