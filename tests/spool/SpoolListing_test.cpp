// The report page's list of spool files: ".mail" and ".send" files of the account folder, the
// mails a killed run left under their check name and ".mail" files of its BadEmails folder;
// nothing else, and no database needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "config/CMasterConfig.h"
#include "spool/SpoolListing.h"
#include "testsupport/TempDir.h"

namespace {

void WriteFile(const std::filesystem::path& path, size_t bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
}

class ReportingFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config.m_strDataFolder = m_temp.Folder();
        m_account = m_config.AddAccount("sales").Value();
    }

    bool Read() { return ReadSpoolMails(AccountSpool::Of(*m_account, m_temp.Folder()), "sales", nullptr, m_mails); }

    std::map<std::string, _ReportMail> ReadByFile()
    {
        std::map<std::string, _ReportMail> byFile;
        for (const _ReportMail& mail : m_mails)
            byFile[mail.File + "/" + std::to_string(mail.MailStatus)] = mail;
        return byFile;
    }

    testsupport::TempDir m_temp;
    CMasterConfig m_config;
    CAccounts* m_account = nullptr;
    std::vector<_ReportMail> m_mails;
};

// Faults guarded: a mail a killed run left under its check name was missing from the list; a
// delivered mail whose queued name a killed run left on its file was listed as waiting too.
TEST_F(ReportingFilesTest, ListsSpooledDeliveredAndBadMails)
{
    const std::filesystem::path folder = m_account->datadir;
    WriteFile(folder / "AAAA.mail", 1024);
    std::filesystem::create_hard_link(folder / "AAAA.mail", folder / "AAAA.check");
    WriteFile(folder / "FFFF.check", 512);
    WriteFile(folder / "BBBB.send", 1536);
    std::filesystem::create_hard_link(folder / "BBBB.send", folder / "BBBB.mail");
    WriteFile(folder / "two.dots.mail", 10);
    WriteFile(folder / "BadEmails" / "CCCC.mail", 2048);
    WriteFile(folder / "DDDD.bad", 10);
    WriteFile(folder / "notes.txt", 10);
    WriteFile(folder / "BadEmails" / "EEEE.send", 10);
    std::filesystem::create_directories(folder / "dir.mail");

    ASSERT_TRUE(Read());
    const auto byFile = ReadByFile();
    ASSERT_EQ(m_mails.size(), 5u) << "a second name of a mail is no mail of its own";
    ASSERT_EQ(byFile.size(), 5u);
    EXPECT_DOUBLE_EQ(byFile.at("AAAA/0").Size, 1.0);
    EXPECT_DOUBLE_EQ(byFile.at("FFFF/0").Size, 0.5);
    EXPECT_DOUBLE_EQ(byFile.at("BBBB/200").Size, 1.5);
    EXPECT_EQ(byFile.at("two.dots/0").ErrorDetails, "");
    EXPECT_EQ(byFile.at("CCCC/400").ErrorDetails, "BadEmails");
    for (const auto& [key, mail] : byFile) {
        EXPECT_EQ(mail.Account, "sales") << key;
        EXPECT_EQ(mail.PullDate.size(), 19u) << key;
        EXPECT_EQ(mail.NrOfRetries, 0) << key;
    }
}

TEST_F(ReportingFilesTest, ARelativeFolderIsBelowTheDataFolder)
{
    m_account->datadir = "elsewhere";
    WriteFile(m_temp.Path() / "elsewhere" / "AAAA.send", 10);
    ASSERT_TRUE(Read());
    ASSERT_EQ(m_mails.size(), 1u);
    EXPECT_EQ(m_mails[0].MailStatus, MailStatusDelivered);
}

TEST_F(ReportingFilesTest, NothingFoundReplacesTheListAndIsFalse)
{
    m_mails.push_back(_ReportMail{});
    EXPECT_FALSE(Read());  // the folder does not even exist
    EXPECT_TRUE(m_mails.empty());
}

}  // namespace
