// Routing a delivered mail into a folder: a copy or a move that is complete on disk under its
// name or not there at all, never over a file of that name, and across file systems (the target
// here is a tmpfs of its own) a move that removes the source only once the copy is complete.
#include "spool/RoutingFileAction.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/LogLine.h"
#include "spool/AccountSpool.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FaultyFileIo;
using testsupport::FolderEntries;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

const std::string kId = "0123456789ABCDEF0123456789ABCDEF";
constexpr int kMove = 1;
constexpr int kCopy = 0;

dev_t DeviceOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// A tmpfs of `kilobytes` mounted on a folder of its own for the test's life: another file
// system than the spool's, so a rename between them fails with EXDEV.
class TmpfsMount {
public:
    explicit TmpfsMount(int kilobytes)
    {
        fs::create_directory(m_point);
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
        m_error = ::mount("tmpfs", m_point.c_str(), "tmpfs", 0, options.c_str()) == 0 ? "" : std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (m_error.empty())
            ::umount2(m_point.c_str(), MNT_DETACH);
    }
    // Empty once mounted, else why not.
    const std::string& Error() const { return m_error; }
    fs::path Path() const { return m_point; }

private:
    testsupport::TempDir m_holder;
    fs::path m_point = m_holder.Path() / "mnt";
    std::string m_error;
};

class RoutingFileActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(m_spool);
        WriteFileText(m_mail, m_bytes);
    }
    std::string SendLog() const { return ReadFileText(m_logs.Log().TodaysLogFilePath(LogKindSend)); }

    CapturedLog m_logs;
    testsupport::TempDir m_data;
    fs::path m_spool = m_data.Path() / "sales";
    fs::path m_mail = m_spool / (kId + ".send");
    std::string m_bytes = "Subject: routed\r\n\r\n" + std::string(200 * 1024, 'x') + "\r\n";
};

TEST_F(RoutingFileActionTest, MoveOntoAnotherFileSystemCopiesThenRemovesTheSource)
{
    TmpfsMount target(4096);
    ASSERT_EQ(target.Error(), "") << "mounting a tmpfs needs root";
    ASSERT_NE(DeviceOf(target.Path()), DeviceOf(m_spool));
    const fs::path folder = target.Path() / "routed";

    PerformRoutingFileAction(kMove, folder.string() + "/", m_mail.string(), m_logs.Log());

    EXPECT_EQ(ReadFileText(folder / m_mail.filename()), m_bytes);
    EXPECT_FALSE(fs::exists(m_mail));
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{m_mail.filename().string()});
    // The spool still knows the mail: left on its server, it is not received again.
    EXPECT_EQ(FolderEntries(m_spool), std::vector<std::string>{kId + ".routed"});
    EXPECT_TRUE(AccountSpool(m_spool.string()).HoldsMail(kId));
    EXPECT_NE(SendLog().find("Move " + m_mail.string() + " to " + (folder / m_mail.filename()).string()),
              std::string::npos);
    EXPECT_EQ(SendLog().find("failed"), std::string::npos);
}

// A target file system too small for the mail: the copy fails part-way; the source stays, and
// neither the target name nor a temporary file is left there.
TEST_F(RoutingFileActionTest, MoveOntoAFullFileSystemLeavesTheSourceAndNoFileThere)
{
    TmpfsMount target(64);
    ASSERT_EQ(target.Error(), "") << "mounting a tmpfs needs root";

    PerformRoutingFileAction(kMove, target.Path().string(), m_mail.string(), m_logs.Log());

    EXPECT_EQ(ReadFileText(m_mail), m_bytes);
    EXPECT_TRUE(FolderEntries(target.Path()).empty());
    EXPECT_NE(SendLog().find("No space left on device"), std::string::npos);
}

// Every step of the copy that fails keeps the source in place and leaves no file in the target.
struct StepCase {
    const char* label;
    const char* call;
    int error;
};

class FailingRoutingStep : public RoutingFileActionTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FailingRoutingStep, MoveLeavesTheSourceWhereItWas)
{
    FaultyFileIo io;
    io.FailAt(GetParam().call, GetParam().error);
    const fs::path folder = m_data.Path() / "routed";

    PerformRoutingFileAction(kMove, folder.string(), m_mail.string(), m_logs.Log(), io);

    EXPECT_EQ(ReadFileText(m_mail), m_bytes);
    EXPECT_TRUE(FolderEntries(folder).empty());
    EXPECT_NE(SendLog().find(" failed: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingRoutingStep,
                         ::testing::Values(StepCase{"write", FaultyFileIo::kWrite, ENOSPC},
                                           StepCase{"fsync", FaultyFileIo::kSyncFile, EIO},
                                           StepCase{"close", FaultyFileIo::kClose, EIO},
                                           StepCase{"rename", FaultyFileIo::kRename, EIO},
                                           StepCase{"syncfolder", FaultyFileIo::kSyncFolder, EIO}),
                         testsupport::ByLabel());

// The copy is on disk under its name before the source goes: flushed, closed, renamed, its
// folder flushed; then the record of the routed mail; only then the source.
TEST_F(RoutingFileActionTest, MoveFlushesTheCopyBeforeItsRenameAndRemovesTheSourceLast)
{
    FaultyFileIo io;
    PerformRoutingFileAction(kMove, (m_data.Path() / "routed").string(), m_mail.string(), m_logs.Log(), io);

    std::vector<std::string> calls = io.Calls();
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), FaultyFileIo::kWrite), 4);  // 200 KB in 64 KB pieces
    calls.erase(std::remove(calls.begin(), calls.end(), FaultyFileIo::kWrite), calls.end());
    // The copy, then the record of the routed mail (empty, so without a write), then the source
    // and the flush of its folder.
    const std::vector<std::string> commit{FaultyFileIo::kSyncFile, FaultyFileIo::kClose, FaultyFileIo::kRename,
                                          FaultyFileIo::kSyncFolder};
    std::vector<std::string> expected = commit;
    expected.insert(expected.end(), commit.begin(), commit.end());
    expected.push_back(FaultyFileIo::kUnlink);
    expected.push_back(FaultyFileIo::kSyncFolder);
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(fs::exists(m_mail));
}

TEST_F(RoutingFileActionTest, CopyNeverReplacesAFileOfThatName)
{
    const fs::path folder = m_data.Path() / "copies";
    fs::create_directory(folder);
    WriteFileText(folder / m_mail.filename(), "older");

    PerformRoutingFileAction(kCopy, folder.string(), m_mail.string(), m_logs.Log());

    EXPECT_EQ(ReadFileText(folder / m_mail.filename()), "older");
    EXPECT_EQ(ReadFileText(m_mail), m_bytes);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{m_mail.filename().string()});
}

}  // namespace
