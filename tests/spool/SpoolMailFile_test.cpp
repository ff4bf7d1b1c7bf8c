#include "spool/SpoolMailFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/TempFile.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/FileText.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SpoolMailFile, CommittedFileHoldsTheBytesInTheirPiecesUnderTheIdName)
{
    testsupport::TempDir folder;
    auto file = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID1");
    ASSERT_TRUE(file) << file.Error().text;
    ASSERT_TRUE(file.Value().Append("Subject: a\r\n"));
    ASSERT_TRUE(file.Value().Append("\r\n..dot\r\n"));
    // Nothing named like a spool file before the commit.
    for (const std::string& name : Names(folder.Path()))
        EXPECT_TRUE(platform::IsTempFileName(name)) << name;
    auto path = file.Value().Commit();
    ASSERT_TRUE(path) << path.Error().text;
    EXPECT_EQ(path.Value(), folder.Folder() + "ID1.mail");
    EXPECT_EQ(testsupport::ReadFileText(path.Value()), "Subject: a\r\n\r\n..dot\r\n");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"ID1.mail"});
}

TEST(SpoolMailFile, UncommittedMailLeavesNoFile)
{
    testsupport::TempDir folder;
    {
        auto file = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID2");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file.Value().Append("partial"));
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

TEST(SpoolMailFile, CommitNeverReplacesAnExistingMailFile)
{
    testsupport::TempDir folder;
    std::ofstream(folder.Path() / "ID3.mail") << "earlier mail";
    auto file = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID3");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Value().Append("later mail"));
    EXPECT_FALSE(file.Value().Commit());
    EXPECT_EQ(testsupport::ReadFileText(folder.Path() / "ID3.mail"), "earlier mail");
}

// Fault guarded: a ".refused" record left by an earlier mail of the ID (a run ended between
// that mail's departure and the record's removal) was inherited by the next mail of the ID,
// which was then given up at its first refusal. A record beside a queued mail of the ID stays.
TEST(SpoolMailFile, StaleRefusedRecordOfTheIdIsRemovedBeforeTheNewMailIsStored)
{
    testsupport::TempDir folder;
    std::ofstream(folder.Path() / "ID4.refused");
    auto file = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID4");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Value().Append("new mail"));
    ASSERT_TRUE(file.Value().Commit());
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"ID4.mail"});

    std::ofstream(folder.Path() / "ID4.refused");
    {
        auto again = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID4");
        ASSERT_TRUE(again);
        ASSERT_TRUE(again.Value().Append("same ID again"));
        EXPECT_FALSE(again.Value().Commit());
    }
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"ID4.mail", "ID4.refused"}));
}

TEST(SpoolMailFile, FullDiskFailsTheWriteAndTheCommitAndLeavesNoFile)
{
    testsupport::TempDir folder;
    {
        auto file = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID4");
        ASSERT_TRUE(file);
        const std::string chunk(64 * 1024, 'x');
        bool failed = false;
        {
            testsupport::ScopedFileSizeLimit limit(100 * 1024);
            for (int i = 0; i < 4 && !failed; ++i)
                failed = !file.Value().Append(chunk);
        }
        EXPECT_TRUE(failed);
        // The sticky failure: a later write that would fit does not make the file committable.
        EXPECT_FALSE(file.Value().Append("x"));
        EXPECT_FALSE(file.Value().Commit());
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

// The mail is on disk before its name is, and its name before the commit returns: flushed and
// closed before the rename, the folder flushed after it.
TEST(SpoolMailFile, CommitFlushesTheFileBeforeTheRenameAndTheFolderAfterIt)
{
    testsupport::TempDir folder;
    testsupport::FaultyFileIo io;
    auto file = SpoolMailFile::Create(AccountSpool(folder.Folder(), io), "ID6");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Value().Append("Subject: a\r\n"));
    ASSERT_TRUE(file.Value().Append("\r\nbody\r\n"));
    ASSERT_TRUE(file.Value().Commit());
    using F = testsupport::FaultyFileIo;
    EXPECT_EQ(io.Calls(), (std::vector<std::string>{F::kWrite, F::kWrite, F::kSyncFile, F::kClose, F::kRename,
                                                    F::kSyncFolder}));
}

// Whichever step of storing fails, the commit fails and no file is left: neither "<ID>.mail"
// (which would make the mail a duplicate while it stays on the server) nor a temporary file.
struct StepCase {
    const char* label;
    const char* call;
    int error;
};

class FailingStoreStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(FailingStoreStep, LeavesNoFileAtAll)
{
    testsupport::TempDir folder;
    testsupport::FaultyFileIo io;
    io.FailAt(GetParam().call, GetParam().error);
    {
        auto file = SpoolMailFile::Create(AccountSpool(folder.Folder(), io), "ID7");
        ASSERT_TRUE(file);
        std::string reason = "stored";
        if (auto appended = file.Value().Append("Subject: a\r\n\r\nbody\r\n"); !appended)
            reason = appended.Error().text;
        else if (auto committed = file.Value().Commit(); !committed)
            reason = committed.Error().text;
        EXPECT_NE(reason.find(std::strerror(GetParam().error)), std::string::npos) << reason;
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStoreStep,
                         ::testing::Values(StepCase{"write", testsupport::FaultyFileIo::kWrite, ENOSPC},
                                           StepCase{"fsync", testsupport::FaultyFileIo::kSyncFile, EIO},
                                           StepCase{"close", testsupport::FaultyFileIo::kClose, EIO},
                                           StepCase{"rename", testsupport::FaultyFileIo::kRename, EIO},
                                           StepCase{"syncfolder", testsupport::FaultyFileIo::kSyncFolder, EIO}),
                         testsupport::ByLabel());

TEST(SpoolMailFile, UnfinishedFilesOfAKilledRunAreRemovedAndNothingElse)
{
    testsupport::TempDir folder;
    auto file = SpoolMailFile::Create(AccountSpool(folder.Folder()), "ID5");
    ASSERT_TRUE(file);
    const std::string tempName = Names(folder.Path()).front();
    for (const char* name : {"A.mail", "B.send", "C.bad", "notes.txt"})
        std::ofstream(folder.Path() / name) << "keep";
    EXPECT_EQ(AccountSpool(folder.Folder()).RemoveUnfinishedFiles(), std::vector<std::string>{tempName});
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"A.mail", "B.send", "C.bad", "notes.txt"}));
    EXPECT_TRUE(AccountSpool(folder.Folder() + "missing/").RemoveUnfinishedFiles().empty());
}
