// The SQL Server lists of the database page. No SQL Server can run here: the database list is
// tried against a port where nothing listens, through the real FreeTDS driver.
#include "statistics/CSQLInfoEnumerator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "peers/ScriptedPeer.h"
#include "testsupport/TempDir.h"

namespace {

TEST(CSQLInfoEnumerator, ServersAreTheSectionsOfTheFreeTdsConfiguration)
{
    testsupport::TempDir temp;
    const std::string conf = temp.Folder() + "freetds.conf";
    std::ofstream(conf) << "[global]\n\ttds version = auto\n# [commented]\n[Main Office]\n\thost = 10.0.0.5\n"
                           "  [ backup ]  \n\thost = db2\n[]\n";
    CSQLInfoEnumerator enumerator;
    ASSERT_TRUE(enumerator.EnumerateServers(conf));
    EXPECT_EQ(enumerator.m_arrServers, (std::vector<std::string>{"Main Office", "backup"}));
    EXPECT_TRUE(CSQLInfoEnumerator::IsConfiguredServer("main office", conf));
    EXPECT_FALSE(CSQLInfoEnumerator::IsConfiguredServer("db2", conf));
    EXPECT_FALSE(CSQLInfoEnumerator::IsConfiguredServer("global", conf));
}

TEST(CSQLInfoEnumerator, UnreadableConfigurationIsAFailureAndKeepsTheList)
{
    CSQLInfoEnumerator enumerator;
    enumerator.m_arrServers = {"earlier"};
    EXPECT_FALSE(enumerator.EnumerateServers("/nonexistent/freetds.conf"));
    EXPECT_EQ(enumerator.m_arrServers, (std::vector<std::string>{"earlier"}));
    EXPECT_FALSE(enumerator.m_strError.empty());
}

TEST(CSQLInfoEnumerator, UnreachableServerIsAFailureAndHidesThePassword)
{
    CSQLInfoEnumerator enumerator;
    enumerator.m_arrDatabases = {"earlier"};
    EXPECT_FALSE(enumerator.EnumerateDatabases("127.0.0.1", "sa", "Very$ecret", 0));
    EXPECT_EQ(enumerator.m_arrDatabases, (std::vector<std::string>{"earlier"}));
    EXPECT_FALSE(enumerator.m_strError.empty());
    EXPECT_EQ(enumerator.m_strError.find("Very$ecret"), std::string::npos);
}

TEST(CSQLInfoEnumerator, ASilentServerIsAFailureAfterTheLoginTimeOut)
{
    // Accepts the connection and never answers the login.
    testsupport::ScriptedPeer silent({testsupport::ScriptedPeer::Hang()});
    CSQLInfoEnumerator enumerator;
    EXPECT_FALSE(enumerator.EnumerateDatabases("127.0.0.1," + std::to_string(silent.Port()), "sa", "pw", 0));
    EXPECT_FALSE(enumerator.m_strError.empty());
}

}  // namespace
