// The records an account keeps in its spool folder: what one run writes, the next run reads,
// a failed write changes nothing, and a damaged line never names a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "spool/PendingDeletions.h"
#include "spool/UidValidityStore.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using testsupport::TempDir;

namespace {

const std::string kFirst(32, 'A');
const std::string kSecond(32, 'B');
const std::string kThird(32, 'C');

const CapturedLog& Logs()
{
    static const CapturedLog log;
    return log;
}

PendingDeletions LoadedPending(const std::string& folder, const platform::IFileIo& io = platform::SystemFileIo())
{
    auto loaded = PendingDeletions::Load(AccountSpool(folder, io), Logs().Log());
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.Error().text);
    return std::move(loaded).Value();
}

UidValidityStore LoadedValidity(const std::string& folder)
{
    auto loaded = UidValidityStore::Load(AccountSpool(folder), Logs().Log());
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
    EXPECT_FALSE(PendingDeletions::Load(AccountSpool(folder.Folder()), Logs().Log()));
    EXPECT_FALSE(UidValidityStore::Load(AccountSpool(folder.Folder()), Logs().Log()));
}

// A stored mail whose deletion waits stays known after its file goes: the record names it by the
// ID it is stored under (the second ID of a line), in the form the program has always written.
// Nothing is left for a mail the record does not name so, nor for its server's ID.
TEST(PendingDeletions, AMailWhoseDeletionWaitsLeavesItsRecordBeforeItsFileGoes)
{
    TempDir folder;
    const AccountSpool spool(folder.Folder());
    std::ofstream(folder.Path() / ".pending-deletions", std::ios::binary) << kFirst << "\n" << kSecond << " " << kThird
                                                                          << "\n";
    const std::string notRecorded(32, 'D');
    for (const std::string& id : {kFirst, kSecond, kThird, notRecorded})
        ASSERT_TRUE(KeepKnownWhileDeletionWaits(spool, id, Logs().Log()).Ok()) << id;
    for (const std::string& id : {kFirst, kThird})
        EXPECT_TRUE(spool.HoldsMail(id)) << id;
    for (const std::string& id : {kSecond, notRecorded})
        EXPECT_FALSE(spool.HoldsMail(id)) << id;
    ASSERT_TRUE(KeepKnownWhileDeletionWaits(spool, kFirst, Logs().Log()).Ok()) << "a record there already serves";

    ASSERT_TRUE(spool.ForgetRemoved(kFirst).Ok());
    EXPECT_FALSE(spool.HoldsMail(kFirst));
    EXPECT_TRUE(spool.ForgetRemoved(kFirst).Ok()) << "gone already";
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

// Every change of a record goes through the spool's IFileIo: written, flushed, renamed over the
// old one and its folder flushed, all before Add returns; an emptied record is removed the same
// way. A write refused there leaves the record as it was.
TEST(PendingDeletions, WritesAndRemovalsGoThroughTheSpoolsFileIo)
{
    using F = testsupport::FaultyFileIo;
    TempDir folder;
    F io;
    PendingDeletions record = LoadedPending(folder.Folder(), io);
    ASSERT_TRUE(record.Add(kFirst, kFirst));
    ASSERT_TRUE(record.Drop([](const std::string&) { return true; }));
    EXPECT_EQ(io.Calls(), (std::vector<std::string>{F::kWrite, F::kSyncFile, F::kClose, F::kReplace, F::kSyncFolder,
                                                    F::kUnlink, F::kSyncFolder}));
    EXPECT_EQ(io.Trace()[3].file, ".pending-deletions");

    io.FailAt(F::kReplace, EIO, 0);
    EXPECT_FALSE(record.Add(kSecond, kSecond));
    EXPECT_TRUE(LoadedPending(folder.Folder()).Empty());
}

namespace {

// A record file as a torn write, a damaged disk or a hand edit leaves it: the smallest line that
// showed each fault.
struct DamagedLineCase {
    const char* label;
    std::string text;
    std::map<std::string, std::string> entries;  // what the record holds afterwards
};

class DamagedPendingLine : public ::testing::TestWithParam<DamagedLineCase> {};

}  // namespace

// An entry whose ID is no plain mail ID is skipped with a log line and never used to build a
// path: "../<ID>" found "BadEmails/../<ID>.mail", a NUL cut the path to the folder itself, and
// either way a mail was deleted on its server unread. A line ending in two CRs keeps its entry
// through every rewrite.
TEST_P(DamagedPendingLine, IsSkippedOrReadAsItsEntry)
{
    TempDir folder;
    std::ofstream(folder.Path() / (kThird + ".mail")) << "a held mail";
    std::ofstream(folder.Path() / ".pending-deletions", std::ios::binary) << GetParam().text;

    PendingDeletions record = LoadedPending(folder.Folder());
    EXPECT_EQ(record.Entries(), GetParam().entries);
    // Written back, read again: the same entries, whatever the file held.
    ASSERT_TRUE(record.Add(kSecond, kSecond));
    std::map<std::string, std::string> expected = GetParam().entries;
    expected[kSecond] = kSecond;
    EXPECT_EQ(LoadedPending(folder.Folder()).Entries(), expected);
    EXPECT_EQ(LoadedPending(folder.Folder()).Entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedPendingLine,
    ::testing::Values(
        DamagedLineCase{"DotDotSeparator", kFirst + " ../" + kThird + "\n", {}},
        DamagedLineCase{"StoredIdNul", kFirst + " " + std::string(1, '\0') + "\n", {}},
        DamagedLineCase{"ServerIdNul", std::string(1, '\0') + " " + kThird + "\n", {}},
        DamagedLineCase{"TwoCrs", kFirst + " " + kThird + "\r\r\n", {{kFirst, kThird}}},
        DamagedLineCase{"CrInside", kFirst + " " + kThird + "\rx\n", {}},
        DamagedLineCase{"DotDot", kFirst + " ..\n", {}},
        DamagedLineCase{"Dot", kFirst + " .\n", {}},
        DamagedLineCase{"Backslash", kFirst + " a\\b\n", {}},
        DamagedLineCase{"SecondBlank", kFirst + " " + kThird + " x\n", {}},
        DamagedLineCase{"OverLong", kFirst + " " + std::string(129, 'A') + "\n", {}},
        DamagedLineCase{"DamagedBesideSound", kFirst + " ../x\n" + kThird + "\n", {{kThird, kThird}}}),
    testsupport::ByLabel());

TEST(PendingDeletions, SkippedLineIsLoggedPrintably)
{
    TempDir folder;
    CapturedLog log;
    std::ofstream(folder.Path() / ".pending-deletions", std::ios::binary) << kFirst + " " + std::string(1, '\0') + "\n";
    ASSERT_TRUE(PendingDeletions::Load(AccountSpool(folder.Folder()), log.Log()));
    EXPECT_NE(log.AllText().find("the entry \"\\x00\" names no mail, it is skipped"), std::string::npos)
        << log.AllText();
}

// A change time read from the store that lies beyond the clock's range reads as its end, never as
// a time wrapped round (100000000000 seconds read back as the year 2216, 9999999999 as 1702), and
// an earlier ID that is no plain mail ID is skipped.
TEST(UidValidityStore, FarChangeTimeSaturatesAndDamagedIdsAreSkipped)
{
    const struct {
        const char* seconds;
        platform::TimePoint changed;
    } cases[] = {{"100000000000", platform::TimePoint::max()},
                 {"9999999999", platform::TimePoint::max()},
                 {"9223372035", platform::TimePoint(std::chrono::seconds(9223372035))},
                 {"1700000000", platform::TimePoint(std::chrono::seconds(1700000000))}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.seconds);
        TempDir folder;
        std::ofstream(folder.Path() / ".uidvalidity", std::ios::binary)
            << "17\n" << each.seconds << "\n" << kFirst << "\n../" << kSecond << "\n" << kThird << "\r\r\n";
        UidValidityStore store = LoadedValidity(folder.Folder());
        EXPECT_EQ(store.ChangedAt(), each.changed);
        EXPECT_TRUE(store.IsEarlier(kFirst));
        EXPECT_FALSE(store.IsEarlier("../" + kSecond));
        EXPECT_TRUE(store.IsEarlier(kThird));
        // Stored again and read back: the same moment.
        ASSERT_TRUE(store.ForgetEarlier(kFirst));
        EXPECT_EQ(LoadedValidity(folder.Folder()).ChangedAt(), each.changed);
    }
}

// The first two lines of the record decide what the run takes the mailbox for, so only what the
// store writes passes: a validity as a server sends it, then "0" or the seconds of the change.
// A record cut, filled with other bytes or holding a line of text is damaged, never read as
// another validity (which made an unchanged mailbox look rebuilt: every mail received again) nor
// as none; a record of no lines but blank ones is no record yet.
struct RecordCase {
    const char* label;
    std::string bytes;
    std::optional<std::string> damage;  // what the damage reads; none for a record that loads
    const char* secondLine;  // how line 2 reads in the damage
};

class UidValidityRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(UidValidityRecord, LoadsOnlyWhatTheStoreWrites)
{
    const RecordCase& c = GetParam();
    TempDir folder;
    std::ofstream(folder.Path() / ".uidvalidity", std::ios::binary) << c.bytes;
    auto loaded = UidValidityStore::Load(AccountSpool(folder.Folder()), Logs().Log());
    ASSERT_TRUE(loaded) << loaded.Error().text;
    const std::optional<UidValidityDamage>& damage = loaded.Value().Damage();
    if (!c.damage) {
        EXPECT_FALSE(damage) << damage->what;
        return;
    }
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->what, *c.damage);
    EXPECT_EQ(damage->secondLine, c.secondLine);
    EXPECT_EQ(loaded.Value().Validity(), "");
    EXPECT_EQ(testsupport::ReadFileText(folder.Path() / ".uidvalidity"), c.bytes) << "the record is left for the admin to mend";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UidValidityRecord,
    testing::Values(
        RecordCase{"Healthy", "1700000001\n0\n", std::nullopt, nullptr},
        RecordCase{"HealthyAfterAChange", "4294967295\n1700000000\n" + kFirst + "\n", std::nullopt, nullptr},
        RecordCase{"Empty", "", std::nullopt, nullptr},
        RecordCase{"OnlyBlankLines", "\n  \n\t\r\n", std::nullopt, nullptr},
        RecordCase{"CutAfterLineOne", "1700000001\n", "there is no line 2", "nothing"},
        RecordCase{"CutInLineOne", "4", "there is no line 2", "nothing"},
        RecordCase{"CutInLineTwo", "1700000001\n-", "line 2 \"-\" is neither 0 nor a time in seconds", "\"-\""},
        RecordCase{"TextLine", "the mailbox of sales\n", "line 1 \"the mailbox of sales\" is no UIDVALIDITY, and there is no line 2",
                   "nothing"},
        RecordCase{"LongLine", std::string(50, 'x') + "\n0\n", "line 1 \"" + std::string(40, 'x') + "...\" is no UIDVALIDITY",
                   "\"0\""},
        RecordCase{"BinaryBytes", std::string("\x89PNG\r\n\x1a\n\x00\xff", 10),
                   "line 1 \"\\x89PNG\" is no UIDVALIDITY, and line 2 \"\\x1A\" is neither 0 nor a time in seconds",
                   "\"\\x1A\""},
        RecordCase{"ValidityZero", "0\n0\n", "line 1 \"0\" is no UIDVALIDITY", "\"0\""},
        RecordCase{"ValidityWithALeadingZero", "017\n0\n", "line 1 \"017\" is no UIDVALIDITY", "\"0\""},
        RecordCase{"ValidityPastThirtyTwoBits", "4294967296\n0\n", "line 1 \"4294967296\" is no UIDVALIDITY", "\"0\""},
        RecordCase{"ChangeWithALeadingZero", "17\n0170\n", "line 2 \"0170\" is neither 0 nor a time in seconds",
                   "\"0170\""},
        RecordCase{"NegativeChange", "17\n-5\n", "line 2 \"-5\" is neither 0 nor a time in seconds", "\"-5\""},
        RecordCase{"ChangeAndText", "17\n1700000000 seconds\n",
                   "line 2 \"1700000000 seconds\" is neither 0 nor a time in seconds", "\"1700000000 seconds\""}),
    testsupport::ByLabel());
