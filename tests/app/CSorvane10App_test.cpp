#include "app/CSorvane10App.h"

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

TEST(CSorvane10AppTest, DefaultDataFolderLiesBelowTheSystemRoot)
{
    testsupport::TempDir root;
    testsupport::ScopedEnv env("SORVANE_ROOT", root.Path().c_str());
    const CSorvane10App app;
    EXPECT_EQ(app.m_strDataFolder, root.Folder() + "var/lib/dravel/Telmora Sorvane 10/");
    EXPECT_EQ(app.m_config.m_strDataFolder, app.m_strDataFolder);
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
