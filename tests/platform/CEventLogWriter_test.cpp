/*
 * Tests CEventLogWriter's defaults and source registration, and CUtility::InstallEventSource, by
 * reading the writer's public members directly. Registering must not open any descriptor, which is
 * checked by counting the entries of /proc/self/fd.
 */
#include "platform/CEventLogWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "util/CUtility.h"

namespace {

// The directory iterator's own descriptor is listed on each call, so two counts taken the same way
// stay comparable.
size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(CEventLogWriter, StartsUnregisteredForTheApplicationLog)
{
    CEventLogWriter writer;
    EXPECT_EQ(writer.m_strLogName, "Application");
    EXPECT_EQ(writer.m_strSourceName, "");
    EXPECT_FALSE(writer.IsRegistered());
}

TEST(CEventLogWriter, InstallSourceRegistersAndMayBeRepeated)
{
    CEventLogWriter writer;
    EXPECT_EQ(writer.InstallSource("/opt/sorvane/sorvane10.DLL", "Telmora Sorvane 10"), 1);
    EXPECT_EQ(writer.InstallSource("/opt/sorvane/sorvane10.DLL", "Telmora Sorvane 10"), 1);
    EXPECT_TRUE(writer.IsRegistered());
    EXPECT_EQ(writer.m_strSourceName, "Telmora Sorvane 10");
    EXPECT_EQ(writer.m_strMessageFile, "/opt/sorvane/sorvane10.DLL");
}

TEST(CEventLogWriter, RegistrationWritesNoEventAndOpensNoConnection)
{
    // A written event, or an eager connection, would open a socket to the log daemon.
    const size_t before = OpenDescriptors();
    {
        CEventLogWriter writer;
        ASSERT_EQ(writer.InstallSource("x.DLL", "Telmora Sorvane 10"), 1);
        // Checked both while the writer lives and after its destruction, so that neither
        // registration nor teardown opens a descriptor.
        EXPECT_EQ(OpenDescriptors(), before);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(CUtilityInstallEventSource, NamesAndRegistersTheProductOnlyWithTheInstallFlag)
{
    CEventLogWriter registering;
    // The expected values show ".DLL" appended to the given path. With the flag 0, the call
    // returns 0 but registers nothing and sets no message file.
    EXPECT_EQ(CUtility::InstallEventSource(registering, "/opt/sorvane/sorvane10", 1), 0);
    EXPECT_EQ(registering.m_strSourceName, "Telmora Sorvane 10");
    EXPECT_EQ(registering.m_strMessageFile, "/opt/sorvane/sorvane10.DLL");
    EXPECT_TRUE(registering.IsRegistered());

    CEventLogWriter passive;
    EXPECT_EQ(CUtility::InstallEventSource(passive, "/opt/sorvane/sorvane10", 0), 0);
    EXPECT_FALSE(passive.IsRegistered());
    EXPECT_EQ(passive.m_strMessageFile, "");
}

}  // namespace
