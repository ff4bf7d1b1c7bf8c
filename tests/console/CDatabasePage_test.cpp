// The database page model: rows from the configuration, the commit that hands the settings to
// the statistics database, and the connection test against a real MariaDB (good and wrong
// password: no password in any log line or status text) and SQLite files (present, missing).
#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "config/CMasterConfig.h"
#include "console/model/CDatabasePage.h"
#include "peers/MariaDbServer.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

class DatabasePageTest : public ::testing::Test {
protected:
    DatabasePageTest()
        : page(fixture.config, {fixture.reporting, pane, &log.Log(), fixture.dataFolder})
    {
    }
    CMasterConfig& Config() { return fixture.config; }
    // Every text a user or an admin can read after a test: the log files and the status texts.
    std::string Readable() const
    {
        std::string text = log.AllText();
        for (const auto& task : pane.tasks)
            text += task.text + "\n";
        return text;
    }

    consoletest::PageFixture fixture;
    CapturedLog log;
    consoletest::RecordingStatusPane pane;
    CDatabasePage page;
};

TEST_F(DatabasePageTest, RowsShowTheStoredSettings)
{
    Config().UseDatabase = 1;
    Config().DatabaseType = DatabaseMySql;
    Config().SqlServerName = "db.example.test:3306";
    Config().SqlDatabase = "stats";
    Config().m_bWindowsAuth = 0;
    Config().SqlServerUser = "sorvane";
    Config().SqlServerPassword = "pw";
    page.InitialUpdate();
    const DatabaseRows& rows = page.Rows();
    EXPECT_TRUE(rows.use);
    EXPECT_EQ(rows.type, "MySQL");
    EXPECT_EQ(rows.server, "db.example.test:3306");
    EXPECT_EQ(rows.database, "stats");
    EXPECT_EQ(rows.authMethod, "SQL Server");
    EXPECT_EQ(rows.password, "pw");
    // Only the type "SQL" asks FreeTDS for servers.
    EXPECT_TRUE(page.ServerOptions().empty());
    EXPECT_EQ(Config().m_bModified, 0);

    Config().DatabaseType = 7;
    page.InitialUpdate();
    EXPECT_EQ(page.Rows().type, "");
}

TEST_F(DatabasePageTest, CommitStoresTheRowsAndReinitialisesTheStatisticsDatabase)
{
    page.InitialUpdate();
    const fs::path file = fixture.data.Path() / "stats.db";
    DatabaseRows& rows = page.Rows();
    rows.use = true;
    rows.type = "access";
    rows.path = file.string();
    rows.authMethod = "windows";
    page.OnPropertyChanged(CDatabasePage::kType);
    EXPECT_EQ(Config().m_bModified, 1);
    page.CommitSettings();
    EXPECT_EQ(Config().UseDatabase, 1);
    EXPECT_EQ(Config().DatabaseType, DatabaseAccess);
    EXPECT_EQ(Config().AccessDatabase, file.string());
    EXPECT_EQ(Config().m_bWindowsAuth, 1);
    // The console's statistics database uses the new file at once.
    EXPECT_EQ(fixture.reporting.AccessDatabaseFile(), file.string());
    EXPECT_TRUE(fixture.reporting.OpenDBConnection() != nullptr);
    EXPECT_TRUE(fs::exists(file));

    rows.type = "Oracle-ish";
    page.CommitSettings();
    EXPECT_EQ(Config().DatabaseType, -1);
}

TEST_F(DatabasePageTest, SqliteFileMissingOrPresent)
{
    page.InitialUpdate();
    DatabaseRows& rows = page.Rows();
    rows.type = "Access";
    rows.path = (fixture.data.Path() / "no-such-folder" / "stats.db").string();
    EXPECT_EQ(page.OnConnectionTest(), 0);
    EXPECT_EQ(page.LastReport(), "Database not existing");
    EXPECT_FALSE(fs::exists(fixture.data.Path() / "no-such-folder"));
    ASSERT_EQ(pane.tasks.size(), 1u);
    EXPECT_EQ(pane.tasks[0].text, "Database not existing");
    EXPECT_EQ(pane.tasks[0].logKind, 6);
    EXPECT_NE(log.AllText().find("Start DB connection test"), std::string::npos);
    EXPECT_EQ(log.AllText().find("CheckDB "), std::string::npos);

    // A relative name lies in the data folder.
    testsupport::WriteFileText(fixture.data.Path() / "present.db", "");
    rows.path = "present.db";
    EXPECT_EQ(page.OnConnectionTest(), 1);
    EXPECT_EQ(page.LastReport(), "connection succeed");
    EXPECT_NE(log.AllText().find("CheckDB "), std::string::npos);
}

TEST_F(DatabasePageTest, SuccessfulTestSwitchesTheDatabaseOnAgainAndAFailedOneLeavesIt)
{
    Config().UseDatabase = 1;
    page.InitialUpdate();
    fixture.reporting.m_bEnabled = 0;  // switched off after a connection error
    page.Rows().type = "Access";
    page.Rows().path = (fixture.data.Path() / "missing.db").string();
    EXPECT_EQ(page.OnConnectionTest(), 0);
    EXPECT_EQ(fixture.reporting.m_bEnabled, 0);
    testsupport::WriteFileText(fixture.data.Path() / "missing.db", "");
    EXPECT_EQ(page.OnConnectionTest(), 1);
    EXPECT_EQ(fixture.reporting.m_bEnabled, 1);
}

// MariaDB's test password holds a quote and a backslash: the connection text must quote it.
TEST_F(DatabasePageTest, MariaDbWithTheRightAndAWrongPassword)
{
    testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    page.InitialUpdate();
    DatabaseRows& rows = page.Rows();
    rows.type = "MySQL";
    rows.server = "127.0.0.1:" + std::to_string(server.Port());
    rows.database = server.Database();
    rows.authMethod = "SQL Server";
    rows.user = server.User();
    rows.password = server.Password();
    EXPECT_EQ(page.OnConnectionTest(), 1) << page.LastReport();
    EXPECT_EQ(page.LastReport(), "connection succeed");

    const std::string wrong = "wr0ng'Secret;Option=1";
    rows.password = wrong;
    EXPECT_EQ(page.OnConnectionTest(), 0);
    EXPECT_FALSE(page.LastReport().empty());
    EXPECT_EQ(page.LastReport().find(wrong), std::string::npos) << page.LastReport();
    ASSERT_EQ(pane.tasks.size(), 2u);
    EXPECT_EQ(pane.tasks[1].text, page.LastReport());
    for (const std::string& secret : {server.Password(), wrong}) {
        EXPECT_EQ(Readable().find(secret), std::string::npos) << Readable();
    }
    // No connection text reaches a log line or the status text.
    EXPECT_EQ(Readable().find("user="), std::string::npos) << Readable();
    EXPECT_EQ(Readable().find("password="), std::string::npos) << Readable();
}

}  // namespace
