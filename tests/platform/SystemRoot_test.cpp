/*
 * Checks that SORVANE_ROOT moves both absolute and relative paths below a sandbox root, and that
 * an unset or empty value leaves them at the real root.
 */
#include "platform/SystemRoot.h"

#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"

using testsupport::ScopedEnv;

TEST(SystemRootTest, UnsetOrEmptyMeansTheRealRoot)
{
    {
        ScopedEnv root("SORVANE_ROOT", nullptr);
        EXPECT_EQ(platform::SystemRoot(), "/");
        EXPECT_EQ(platform::UnderRoot("/etc/dravel"), "/etc/dravel");
    }
    ScopedEnv root("SORVANE_ROOT", "");
    EXPECT_EQ(platform::SystemRoot(), "/");
}

TEST(SystemRootTest, PathsMoveBelowTheRoot)
{
    ScopedEnv root("SORVANE_ROOT", "/tmp/sandbox");
    EXPECT_EQ(platform::UnderRoot("/run/lock/x.lock"), "/tmp/sandbox/run/lock/x.lock");
    // A relative path is placed below the root as if it began with a slash.
    EXPECT_EQ(platform::UnderRoot("var/lib"), "/tmp/sandbox/var/lib");
    EXPECT_EQ(platform::DefaultDataFolder(), "/tmp/sandbox/var/lib/dravel/Telmora Sorvane 10/");
}
