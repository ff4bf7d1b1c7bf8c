/*
 * Tests of the reader for the older configuration layout. Each test writes or picks a legacy file
 * and reads it with ReadMasterXmlOld into a configuration made by the shared fixture. The tests
 * then check the SMTP server, accounts, archive and port settings it produces. One test saves the
 * result and reads it back with ReadMasterXml, proving that the legacy read turns into the version
 * 10 form without loss.
 */
#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigCompare.h"
#include "config/ConfigTestFiles.h"
#include "util/CUtility.h"

using testsupport::ConfigFileTest;

// Adds one helper to the shared fixture, so each case can feed a legacy text of its own without a
// fixture file.
class LegacyConfigTest : public ConfigFileTest {
protected:
    std::unique_ptr<CMasterConfig> ReadLegacy(const std::string& text)
    {
        // The file goes into the program folder, apart from the data folder where a save writes
        // the main file, and the reader gets the full path.
        const std::string path = program.Folder() + "zanticfg.xml";
        testsupport::WriteFileText(path, text);
        auto config = NewConfig();
        config->ReadMasterXmlOld(path, Context());
        return config;
    }
};

TEST_F(LegacyConfigTest, LegacyFixtureIsRead)
{
    auto config = NewConfig();
    config->m_smtpServers.emplace_back();  // replaced: the legacy file has exactly one server
    config->m_smtpServers.emplace_back();
    config->ReadMasterXmlOld(testsupport::ConfigFixture("zanticfg.xml").string(), Context());
    ASSERT_EQ(config->m_bLoaded, 1);
    EXPECT_EQ(config->m_bPasswordsBase64, PasswordScrambled);

    ASSERT_EQ(config->m_smtpServers.size(), 1u);
    const CSMTPConfig& server = config->m_smtpServers[0];
    EXPECT_EQ(server.Name, "mail.example.com:2525");
    EXPECT_EQ(server.Host, "mail.example.com");
    EXPECT_EQ(server.Port, 2525);
    EXPECT_EQ(server.DefaultServer, 1);
    EXPECT_EQ(server.UseSSL, 1);
    EXPECT_EQ(server.AuthMethod, 2);
    EXPECT_EQ(server.User, "olduser");
    // The expected password is UnscrambleText of the stored form, so the check holds whatever
    // scrambling that function uses.
    EXPECT_EQ(server.Pass, CUtility::UnscrambleText("STORED-SMTP"));
    EXPECT_EQ(server.Postmaster, "postmaster@example.com");
    EXPECT_EQ(server.Timeout, 70);
    EXPECT_EQ(server.sendfrompm, 1);

    EXPECT_EQ(config->m_preparsed[0].header, "X-RCPT-TO");
    EXPECT_EQ(config->m_preparsed[1].header, "DELIVERED-TO");
    EXPECT_EQ(config->m_bArchive, 0);  // adv_nolokalremove on="true" wins over Archiving
    EXPECT_EQ(config->m_nArchivePeriod, ArchiveWeekly);
    EXPECT_EQ(config->m_bArchiveDelete, 1);
    EXPECT_EQ(config->m_nArchiveDeleteMode, DeleteAfterArchiving);  // what a save writes
    EXPECT_EQ(config->m_strArchiveFolder, data.Folder() + "Archives");  // "C:\Archive" is no folder here
    EXPECT_EQ(config->datadir, data.Folder());

    ASSERT_EQ(config->m_accounts.size(), 2u);
    const CAccounts& old = *config->m_accounts[0];
    EXPECT_EQ(old.pull, 1);
    EXPECT_EQ(old.timeout, 50);  // no account time-out in this layout
    EXPECT_EQ(old.m_nSmtpServer, 0);  // nor an SMTP server index: the default server
    EXPECT_EQ(old.m_PWD, CUtility::UnscrambleText("STORED-POP"));
    EXPECT_EQ(config->m_accounts[1]->pull, 0);
    ASSERT_NE(config->m_mailingLists, nullptr);
    EXPECT_EQ(config->m_mailingLists->name, "all@example.com");
}

TEST_F(LegacyConfigTest, LegacyFileIsSavedInTheVersion10Form)
{
    auto config = NewConfig();
    config->ReadMasterXmlOld(testsupport::ConfigFixture("zanticfg.xml").string(), Context());
    // The save writes the main file in the version 10 form and the read-back uses the version 10
    // reader. The password form changes from scrambled to base64 on the way.
    const auto again = SaveAndReadBack(*config);
    testsupport::ExpectSameConfig(*config, *again);
    EXPECT_EQ(again->m_bPasswordsBase64, PasswordBase64);
}

TEST_F(LegacyConfigTest, PortRules)
{
    // Each row is a legacy smtphost with an optional smtpport. A port inside smtphost counts when
    // no smtpport is given. An smtpport from 1 to 65535 overrides it. Anything else falls back to
    // 25: for example 0, 65555 and 70000 all give 25, while 65535 stays.
    struct { const char* elements; int port; } cases[] = {
        {"<smtphost>h:2525</smtphost>", 2525},
        {"<smtphost>h:2525</smtphost><smtpport>587</smtpport>", 587},
        {"<smtphost>h</smtphost>", 25},
        {"<smtphost>h</smtphost><smtpport>70000</smtpport>", 25},
        {"<smtphost>h</smtphost><smtpport>65555</smtpport>", 25},  // no port above 65535
        {"<smtphost>h</smtphost><smtpport>0</smtpport>", 25},
        {"<smtphost>h</smtphost><smtpport>65535</smtpport>", 65535},
    };
    for (const auto& c : cases) {
        // Each case is wrapped in the legacy root element, and ReadLegacy rewrites the same file
        // into a fresh configuration every time.
        const auto config = ReadLegacy(std::string("<sorvan>") + c.elements + "</sorvan>");
        ASSERT_EQ(config->m_smtpServers.size(), 1u);
        EXPECT_EQ(config->m_smtpServers[0].Port, c.port) << c.elements;
    }
}

TEST_F(LegacyConfigTest, AuthenticationOffGivesMethodNone)
{
    // method="2" is present yet the result is SmtpAuthNone, so the on flag decides before the
    // method number is looked at.
    const auto config = ReadLegacy("<sorvan><UseSMTPAuth on=\"false\" method=\"2\"/></sorvan>");
    EXPECT_EQ(config->m_smtpServers[0].AuthMethod, SmtpAuthNone);
}

TEST_F(LegacyConfigTest, UnparsableLegacyFileIsNotLoaded)
{
    // An unclosed element makes the file unparsable. No server is made then, whereas a parsed file
    // without any smtphost, as in the test above, still gives one.
    const auto config = ReadLegacy("<sorvan><smtphost>");
    EXPECT_EQ(config->m_bLoaded, 0);
    EXPECT_EQ(config->m_loadFailure, CMasterConfig::LoadFailure::Unparsable);
    EXPECT_TRUE(config->m_smtpServers.empty());
}
