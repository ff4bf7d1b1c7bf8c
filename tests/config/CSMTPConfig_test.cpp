/*
 * Tests the defaults of CSMTPConfig, its Reset and copy behaviour, and the lookups CMasterConfig
 * runs over its SMTP server list. ExpectFreshDefaults holds the values a new or reset record must
 * show. It takes the timeout as a parameter because a new record gets 60, while Reset uses the
 * value it is given.
 */
#include "config/CSMTPConfig.h"

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"

static void ExpectFreshDefaults(const CSMTPConfig& server, int timeout)
{
    EXPECT_EQ(server.AuthMethod, SmtpAuthNotSet);
    EXPECT_EQ(server.Port, 25);
    EXPECT_EQ(server.Timeout, timeout);
    EXPECT_EQ(server.UseSSL, 0);
    EXPECT_EQ(server.DefaultServer, 0);
    EXPECT_EQ(server.SendNotificationsToPM, 1);
    EXPECT_EQ(server.POP3, 1);
    EXPECT_EQ(server.SMTP, 1);
    EXPECT_EQ(server.sendfrompm, 1);
    EXPECT_EQ(server.smtpretries, 1);
}

TEST(CSMTPConfigTest, NewRecordHasDefaults)
{
    ExpectFreshDefaults(CSMTPConfig(), 60);
}

TEST(CSMTPConfigTest, ResetUsesTheConfiguredTimeoutAndDropsCredentials)
{
    // The arguments are name, host, port, postmaster, auth method, user and password, then seven
    // integer settings.
    CSMTPConfig server("mx", "mail.example.com", 587, "pm@example.com", SmtpAuthLogin, "user", "secret",
                       1, 0, 0, 0, 0, 3, 1);
    server.m_strPinnedFingerprint = "AB12";
    // Reset clears the name, host, postmaster, credentials and pinned fingerprint, restores every
    // default and makes 90 the timeout.
    server.Reset(90);
    ExpectFreshDefaults(server, 90);
    EXPECT_EQ(server.m_strPinnedFingerprint, "");
    EXPECT_EQ(server.Name, "");
    EXPECT_EQ(server.Host, "");
    EXPECT_EQ(server.Postmaster, "");
    // A reader reuses one record for every server; the next server must not inherit a login.
    EXPECT_EQ(server.User, "");
    EXPECT_EQ(server.Pass, "");
}

TEST(CSMTPConfigTest, CopyLeavesTheTestResultBehind)
{
    CSMTPConfig server("mx", "mail.example.com", 465, "pm@example.com", SmtpAuthPlain, "u", "p", 1, 1, 0, 1, 0, 2, 1);
    server.Timeout = 33;
    server.m_strTestResult = "OK";
    server.m_strPinnedFingerprint = "AB12";
    // Copy construction and assignment both carry every setting, including the pinned fingerprint,
    // but both leave m_strTestResult empty.
    const CSMTPConfig copy(server);
    CSMTPConfig assigned;
    assigned = server;
    for (const CSMTPConfig* c : {&copy, static_cast<const CSMTPConfig*>(&assigned)}) {
        EXPECT_EQ(c->Name, "mx");
        EXPECT_EQ(c->Host, "mail.example.com");
        EXPECT_EQ(c->Port, 465);
        EXPECT_EQ(c->Pass, "p");
        EXPECT_EQ(c->Timeout, 33);
        EXPECT_EQ(c->POP3, 0);
        EXPECT_EQ(c->smtpretries, 2);
        EXPECT_EQ(c->m_strTestResult, "");
        EXPECT_EQ(c->m_strPinnedFingerprint, "AB12");
    }
}

TEST(CSMTPConfigTest, ServerLookupsInTheConfiguration)
{
    CMasterConfig config;
    EXPECT_EQ(config.GetDefaultSMTPServer(), nullptr);
    // resize fills the list with default records, all with DefaultServer 0 until set below.
    config.m_smtpServers.resize(3);
    config.m_smtpServers[0].Name = "Relay";
    config.m_smtpServers[1].Name = "relay";
    config.m_smtpServers[1].DefaultServer = 1;
    config.m_smtpServers[2].Name = "Backup";
    config.m_smtpServers[2].DefaultServer = 1;
    // Name lookup ignores case and returns the first match's index, or -1 if none matches.
    // GetDefaultSMTPServer likewise returns the first server flagged as default, here index 1, and
    // null for an empty list.
    EXPECT_EQ(config.FindSMTPServerIndex("RELAY"), 0);
    EXPECT_EQ(config.FindSMTPServerIndex("backup"), 2);
    EXPECT_EQ(config.FindSMTPServerIndex("none"), -1);
    EXPECT_EQ(config.GetDefaultSMTPServer(), &config.m_smtpServers[1]);
}

TEST(CSMTPConfigTest, NoticePostmasterPrefersTheDefaultServerThenTheFirstThenLocalhost)
{
    struct Server {
        std::string postmaster;
        int isDefault;
    };
    struct Case {
        const char* label;
        std::vector<Server> servers;
        std::string postmaster;
    };
    // NoticePostmaster uses the default server's postmaster if it is set, otherwise the first
    // server's, and falls back to postmaster@localhost. A later non-default server is never
    // consulted, as the last case shows.
    const Case cases[] = {
        {"no server", {}, "postmaster@localhost"},
        {"default server", {{"first@a.test", 0}, {"default@b.test", 1}}, "default@b.test"},
        {"default without address", {{"first@a.test", 0}, {"", 1}}, "first@a.test"},
        {"no default", {{"first@a.test", 0}, {"second@b.test", 0}}, "first@a.test"},
        {"nobody has one", {{"", 0}, {"second@b.test", 0}}, "postmaster@localhost"},
    };
    for (const Case& c : cases) {
        CMasterConfig config;
        for (const Server& server : c.servers) {
            config.m_smtpServers.emplace_back();
            config.m_smtpServers.back().Postmaster = server.postmaster;
            config.m_smtpServers.back().DefaultServer = server.isDefault;
        }
        EXPECT_EQ(config.NoticePostmaster(), c.postmaster) << c.label;
    }
}
