/*
 * Tests where CSorvane10App puts its data folder, below the SORVANE_ROOT folder by default or in a
 * given folder with a trailing slash added, and that new accounts take their folder from it. The
 * others check that ApplyConfiguration hands the configured log level and statistics database to
 * the logging and reporting members. Each test builds its app over a fresh temporary folder.
 */
#include "app/CSorvane10App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

TEST(CSorvane10AppTest, DefaultDataFolderLiesBelowTheSystemRoot)
{
    testsupport::TempDir root;
    // Set before the app is built, since the constructor derives the default data folder from it.
    testsupport::ScopedEnv env("SORVANE_ROOT", root.Path().c_str());
    const CSorvane10App app;
    EXPECT_EQ(app.m_strDataFolder, root.Folder() + "var/lib/dravel/Telmora Sorvane 10/");
    EXPECT_EQ(app.m_config.m_strDataFolder, app.m_strDataFolder);
    // rfind with position 0 matches only at the start, so the version must begin with "10.".
    EXPECT_EQ(app.m_strVersion.rfind("10.", 0), 0u);
    EXPECT_EQ(app.m_strProgramFolder.back(), '/');
}

TEST(CSorvane10AppTest, GivenDataFolderGetsATrailingSlashAndReachesNewAccounts)
{
    testsupport::TempDir data;
    CSorvane10App app(data.Path().string());
    EXPECT_EQ(app.m_strDataFolder, data.Folder());
    CAccounts* account = app.m_config.AddAccount("Sales").Value();
    EXPECT_EQ(account->datadir, data.Folder() + "Sales");
}

TEST(CSorvane10AppTest, LogWriterFollowsTheConfigurationAndTheSystemFacts)
{
    testsupport::TempDir data;
    CSorvane10App app(data.Path().string());
    // Needed first: the log file header written later quotes the Windows version it reads.
    app.ReadSystemFacts();
    EXPECT_FALSE(app.m_strComputerName.empty());
    EXPECT_FALSE(app.m_strWindowsVersion.empty());

    app.m_config.LogLevel = 1;
    // Without this call the logger would keep its old level and write the verbose entry.
    app.ApplyConfiguration();
    app.m_logging.WriteOldLogEntry(LogLevelVerbose, LogKindReceive, "dropped at level 1");
    // A dropped entry creates no file at all, so the file appears only with the first entry that
    // is written.
    EXPECT_FALSE(std::filesystem::exists(app.m_logging.TodaysLogFilePath(LogKindReceive)));

    app.m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "written");
    std::ifstream file(app.m_logging.TodaysLogFilePath(LogKindReceive));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("#Windows Version: " + app.m_strWindowsVersion + "\n"), std::string::npos);
    EXPECT_NE(text.find("#Version: " + app.m_strVersion + "\n"), std::string::npos);
    EXPECT_NE(text.find("  written\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(CSorvane10AppTest, StatisticsDatabaseFollowsTheConfiguration)
{
    testsupport::TempDir data;
    CSorvane10App app(data.Path().string());
    EXPECT_FALSE(app.m_reporting.OpenDBConnection());  // off by default

    app.m_config.UseDatabase = 1;
    app.m_config.DatabaseType = DatabaseAccess;
    app.m_config.AccessDatabase = data.Folder() + "stats.db";
    app.ApplyConfiguration();
    // Opening the database creates the file, which the next check relies on.
    EXPECT_TRUE(app.m_reporting.OpenDBConnection());
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "stats.db"));
}
