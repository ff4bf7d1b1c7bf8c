// Moving a given-up mail out of the spool: into BadEmails, never over another file, with a
// ".bad" name in place when the move fails, and a log line that says what really happened.
#include "spool/BadEmails.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/LogLine.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderEntries;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

constexpr const char* kId = "0123456789ABCDEF0123456789ABCDEF";

class BadEmailsTest : public ::testing::Test {
protected:
    fs::path Spool(const std::string& name, const std::string& content)
    {
        const fs::path path = m_account / name;
        WriteFileText(path, content);
        return path;
    }
    std::string SendLog() const { return ReadFileText(m_logs.Log().TodaysLogFilePath(LogKindSend)); }

    CapturedLog m_logs;
    testsupport::TempDir m_folder;
    fs::path m_account = m_folder.Path() / "account";

    void SetUp() override { fs::create_directory(m_account); }
};

TEST_F(BadEmailsTest, FirstBadMailCreatesTheFolderAndMovesTheFile)
{
    const fs::path mail = Spool(std::string(kId) + ".mail", "first");
    const BadEmailsMove moved = MoveToBadEmails(mail.string(), m_logs.Log());

    const fs::path target = m_account / "BadEmails" / (std::string(kId) + ".mail");
    EXPECT_EQ(moved.place, BadEmailsMove::Place::BadEmails);
    EXPECT_EQ(moved.path, target);
    EXPECT_TRUE(moved.LeftTheQueue());
    EXPECT_FALSE(fs::exists(mail));
    EXPECT_EQ(ReadFileText(target), "first");
    EXPECT_NE(SendLog().find("moved " + mail.string() + " to BadEmails " + target.string()), std::string::npos);
}

// A mail of the same ID given up before keeps its file; the new one gets a numbered name.
TEST_F(BadEmailsTest, TakenNameInBadEmailsGetsANumberedNameNeverReplacesTheFile)
{
    const std::string name = std::string(kId) + ".mail";
    MoveToBadEmails(Spool(name, "first").string(), m_logs.Log());
    MoveToBadEmails(Spool(name, "second").string(), m_logs.Log());
    const BadEmailsMove third = MoveToBadEmails(Spool(name, "third").string(), m_logs.Log());

    const fs::path bad = m_account / "BadEmails";
    EXPECT_EQ(third.path, bad / (std::string(kId) + "_3.mail"));
    EXPECT_EQ(ReadFileText(bad / name), "first");
    EXPECT_EQ(ReadFileText(bad / (std::string(kId) + "_2.mail")), "second");
    EXPECT_EQ(ReadFileText(bad / (std::string(kId) + "_3.mail")), "third");
    EXPECT_EQ(FolderEntries(m_account), std::vector<std::string>{"BadEmails"});
    EXPECT_NE(SendLog().find("BadEmails already holds " + (bad / name).string()), std::string::npos);
}

// A file named BadEmails where the folder should be makes the move fail: the mail stays in its
// folder as ".bad", cut at its own extension, not at a ".mail" in a folder name.
TEST_F(BadEmailsTest, FailedMoveRenamesOnlyTheFinalExtensionToBad)
{
    m_account = m_folder.Path() / "spool.mail.d";
    fs::create_directory(m_account);
    WriteFileText(m_account / "BadEmails", "not a folder");
    const fs::path mail = Spool(std::string(kId) + "_secured.mail", "secured");

    const BadEmailsMove moved = MoveToBadEmails(mail.string(), m_logs.Log());

    EXPECT_EQ(moved.place, BadEmailsMove::Place::BadName);
    EXPECT_EQ(moved.path, m_account / (std::string(kId) + "_secured.bad"));
    EXPECT_TRUE(moved.LeftTheQueue());
    EXPECT_EQ(ReadFileText(m_account / (std::string(kId) + "_secured.bad")), "secured");
    EXPECT_FALSE(fs::exists(mail));
    const std::string log = SendLog();
    EXPECT_NE(log.find("on MoveFile(" + mail.string() + ","), std::string::npos);
    EXPECT_NE(log.find("renaming to .bad now"), std::string::npos);
    EXPECT_EQ(log.find("moved "), std::string::npos);
}

TEST_F(BadEmailsTest, FallbackNeverReplacesAnExistingBadFile)
{
    WriteFileText(m_account / "BadEmails", "not a folder");
    WriteFileText(m_account / (std::string(kId) + ".bad"), "earlier");
    const fs::path mail = Spool(std::string(kId) + ".mail", "later");

    MoveToBadEmails(mail.string(), m_logs.Log());

    EXPECT_EQ(ReadFileText(m_account / (std::string(kId) + ".bad")), "earlier");
    EXPECT_EQ(ReadFileText(m_account / (std::string(kId) + "_2.bad")), "later");
}

// Neither the move nor the rename can succeed for a file that is gone: both failures are
// logged, and nothing claims the mail was moved.
TEST_F(BadEmailsTest, FailedMoveAndFailedRenameAreLoggedNeverReportedAsDone)
{
    const fs::path mail = m_account / (std::string(kId) + ".mail");
    const BadEmailsMove moved = MoveToBadEmails(mail.string(), m_logs.Log());

    EXPECT_EQ(moved.place, BadEmailsMove::Place::InPlace);
    EXPECT_EQ(moved.path, mail);
    EXPECT_FALSE(moved.LeftTheQueue());

    const std::string log = SendLog();
    EXPECT_NE(log.find("renaming to .bad now"), std::string::npos);
    EXPECT_NE(log.find("on renaming " + mail.string() + " to .bad, the mail stays in place"), std::string::npos);
    EXPECT_EQ(log.find("moved "), std::string::npos);
    EXPECT_EQ(log.find("renamed "), std::string::npos);
}

}  // namespace
