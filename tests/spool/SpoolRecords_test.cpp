// The records an account keeps in its spool folder: what one run writes, the next run reads,
// and a failed write changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "spool/PendingDeletions.h"
#include "spool/UidValidityStore.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

using testsupport::TempDir;

namespace {

const std::string kFirst(32, 'A');
const std::string kSecond(32, 'B');
const std::string kThird(32, 'C');

PendingDeletions LoadedPending(const std::string& folder)
{
    auto loaded = PendingDeletions::Load(AccountSpool(folder));
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.Error().text);
    return std::move(loaded).Value();
}

UidValidityStore LoadedValidity(const std::string& folder)
{
    auto loaded = UidValidityStore::Load(AccountSpool(folder));
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.Error().text);
    return std::move(loaded).Value();
}

}  // namespace

TEST(PendingDeletions, EntriesOutliveTheRunUntilDropped)
{
    TempDir folder;
    PendingDeletions record = LoadedPending(folder.Folder());
    EXPECT_TRUE(record.Empty());
    ASSERT_TRUE(record.Add(kFirst, kFirst));
    ASSERT_TRUE(record.Add(kSecond, kThird));  // received again under a new ID
    ASSERT_TRUE(record.Add(kFirst, kFirst));

    PendingDeletions next = LoadedPending(folder.Folder());
    EXPECT_EQ(next.Entries(), (std::map<std::string, std::string>{{kFirst, kFirst}, {kSecond, kThird}}));
    EXPECT_EQ(next.StoredIdOf(kSecond), kThird);
    EXPECT_EQ(next.StoredIdOf(kThird), std::nullopt);
    ASSERT_TRUE(next.Drop([](const std::string& id) { return id == kFirst; }));
    EXPECT_EQ(LoadedPending(folder.Folder()).Entries(), (std::map<std::string, std::string>{{kSecond, kThird}}));
    // No temporary file is left beside the record, and an empty record is no file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    ASSERT_TRUE(next.Drop([](const std::string&) { return true; }));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(PendingDeletions, FailedWriteKeepsTheRecordAsItWas)
{
    TempDir folder;
    PendingDeletions record = LoadedPending(folder.Folder());
    ASSERT_TRUE(record.Add(kFirst, kFirst));
    ASSERT_TRUE(record.Add(kSecond, kSecond));
    // The folder gone: the next write cannot land anywhere.
    std::filesystem::remove_all(folder.Path());
    EXPECT_FALSE(record.Add(kThird, kThird));
    EXPECT_FALSE(record.StoredIdOf(kThird));
    EXPECT_FALSE(record.Drop([](const std::string& id) { return id == kFirst; }));
    EXPECT_TRUE(record.StoredIdOf(kFirst));
}

TEST(PendingDeletions, UnreadableRecordIsAFailureNotAnEmptyRecord)
{
    TempDir folder;
    std::filesystem::create_directory(folder.Path() / ".pending-deletions");
    std::filesystem::create_directory(folder.Path() / ".uidvalidity");
    EXPECT_FALSE(PendingDeletions::Load(AccountSpool(folder.Folder())));
    EXPECT_FALSE(UidValidityStore::Load(AccountSpool(folder.Folder())));
}

TEST(UidValidityStore, NewValidityReplacesTheEarlierIdsAndForgettingLasts)
{
    TempDir folder;
    UidValidityStore store = LoadedValidity(folder.Folder());
    EXPECT_EQ(store.Validity(), "");
    ASSERT_TRUE(store.Start("1700000001"));
    EXPECT_EQ(LoadedValidity(folder.Folder()).ChangedAt(), std::nullopt);
    const platform::TimePoint changed = platform::MakeLocalTime(2026, 3, 1, 10, 0, 0);
    ASSERT_TRUE(store.Replace("1700000002", changed + std::chrono::milliseconds(700), {kFirst, kSecond}));

    UidValidityStore next = LoadedValidity(folder.Folder());
    EXPECT_EQ(next.Validity(), "1700000002");
    EXPECT_EQ(next.ChangedAt(), changed);
    EXPECT_TRUE(next.IsEarlier(kFirst));
    EXPECT_FALSE(next.IsEarlier(kThird));
    ASSERT_TRUE(next.ForgetEarlier(kFirst));
    ASSERT_TRUE(next.Replace("1700000002", changed, {kSecond, kThird}));

    UidValidityStore last = LoadedValidity(folder.Folder());
    EXPECT_FALSE(last.IsEarlier(kFirst));
    EXPECT_TRUE(last.IsEarlier(kSecond));
    EXPECT_TRUE(last.IsEarlier(kThird));

    std::filesystem::remove_all(folder.Path());
    EXPECT_FALSE(last.ForgetEarlier(kSecond));
    EXPECT_TRUE(last.IsEarlier(kSecond));
}
