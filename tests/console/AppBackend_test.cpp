// The console's backend over the running program where the page models' tests use a fake: the
// data folder move as the program sees it.
#include "console/backend/AppBackend.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "ConsoleAppBackend.h"
#include "config/DataFolder.h"
#include "console/model/CSettingsFolderMove.h"
#include "platform/InstanceLock.h"
#include "platform/LogLine.h"
#include "statistics/SociBackends.h"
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

// Another process held the SQLite file's lock while a page was filled: the database is off for
// that page only (the console shows it as in use), and the next page reads it again.
TEST(AppBackendDatabase, ADatabaseLockedForOnePageIsReadAgainByTheNext)
{
    consoletest::ConsoleAppBackend fixture;
    CSorvane10App& app = fixture.app;
    app.m_config.UseDatabase = 1;
    app.m_config.DatabaseType = DatabaseAccess;
    app.m_config.AccessDatabase = "stats.db";
    app.ApplyConfiguration();
    const CAccounts& account = *app.m_config.AddAccount("sales").Value();
    _ReportMail row;
    row.File = std::string(32, 'A');
    row.Account = "sales";
    ASSERT_TRUE(app.m_reporting.WriteMailIDToDB({}, row));
    app.m_reporting.CloseDBConnection();

    soci::session other(*factory_sqlite3(), "db=\"" + app.m_strDataFolder + "stats.db\"");
    other << "BEGIN EXCLUSIVE";
    EXPECT_EQ(fixture.backend.DatabaseMails(account, ""), std::nullopt);
    EXPECT_TRUE(fixture.backend.StatisticsOn());
    other << "ROLLBACK";

    const auto rows = fixture.backend.DatabaseMails(account, "");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].id, row.File);
}

}  // namespace
