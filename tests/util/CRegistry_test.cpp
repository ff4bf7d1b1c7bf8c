/*
 * Tests CRegistry over platform::RegistryStore, with the store rooted in a temporary folder
 * through SORVANE_ROOT. Values read back as raw bytes, and a date record written by
 * WriteBinaryValue reads back as 12 bytes. Without a key path, calls fail and no store file
 * appears. With the store blocked, writing and opening fail.
 */
#include "util/CRegistry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

// The key the tests expect CRegistry to use for the path its constructor gets; the store is
// inspected under it directly.
constexpr const char* kVersionKey = "SOFTWARE\\DRAVEL\\SORVANE\\V4";

class CRegistryTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    // Declared after m_dir, so the folder already exists when its path goes into the environment.
    testsupport::ScopedEnv m_root{"SORVANE_ROOT", m_dir.Path().c_str()};
};

}  // namespace

TEST_F(CRegistryTest, MissingValueIsFalseAndCreatesVersionKey)
{
    const CRegistry registry("DRAVEL\\SORVANE");
    std::vector<std::uint8_t> buffer{1, 2, 3};

    // A missing value returns false and empties the buffer, yet opening the version key creates
    // the key.
    EXPECT_FALSE(registry.ReadValue("6", buffer));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(platform::RegistryStore().HasKey(kVersionKey).Value());
}

TEST_F(CRegistryTest, LastUpdateTimeRoundTripsAsTwelveBytes)
{
    const CRegistry registry("DRAVEL\\SORVANE");
    const auto record = platform::OleDateTime::FromLocalTime(platform::MakeLocalTime(2026, 12, 12, 13, 54, 30));

    ASSERT_TRUE(registry.WriteBinaryValue(record, "6"));
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(registry.ReadValue("6", buffer));

    ASSERT_EQ(buffer.size(), 12u);
    const auto read = platform::OleDateTime::FromBytes(buffer);
    ASSERT_TRUE(read.has_value());
    EXPECT_NEAR(read->date, record.date, 1e-9);
    EXPECT_EQ(read->status, platform::OleDateTime::kValid);
    const auto stored = platform::RegistryStore().ReadValue(kVersionKey, "6");
    ASSERT_TRUE(stored.Ok() && stored.Value().has_value());
    EXPECT_EQ(platform::FormatRegistryValue(*stored.Value()), "datetime:2026-12-12 13:54:30 valid");
}

TEST_F(CRegistryTest, ReadsOtherTypedValuesAsRegistryBytes)
{
    ASSERT_TRUE(platform::RegistryStore().WriteValue(kVersionKey, "LastArchiveTime",
                                                     platform::RegistryValue(std::uint32_t{0x01020304})).Ok());
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(CRegistry("DRAVEL\\SORVANE").ReadValue("lastarchivetime", buffer));
    // A 32-bit value comes back as its four bytes lowest first, and the value name matches in any
    // letter case.
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

TEST_F(CRegistryTest, WithoutKeyPathOrWritableStoreNothingHappens)
{
    const CRegistry unnamed;
    std::vector<std::uint8_t> buffer;
    EXPECT_FALSE(unnamed.ReadValue("6", buffer));
    EXPECT_FALSE(unnamed.WriteBinaryValue({}, "6"));
    EXPECT_FALSE(std::filesystem::exists(platform::RegistryStore::DefaultPath()));

    // A plain file named etc in the root blocks the store, so writing and opening the key both
    // fail.
    std::ofstream(m_dir.Path() / "etc") << "not a folder";
    const CRegistry blocked("DRAVEL\\SORVANE");
    EXPECT_FALSE(blocked.WriteBinaryValue({}, "6"));
    EXPECT_FALSE(blocked.OpenVersionKey(false).has_value());
}
