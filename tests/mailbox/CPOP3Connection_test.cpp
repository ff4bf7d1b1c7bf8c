/*
 * Exercises CPOP3Connection against live Dovecot servers and one scripted peer, over POP3 and
 * IMAP, with plain and TLS transport. The fixture creates one Dovecot server per suite, holding
 * two accounts, for tests that only log in or fail. Tests whose checks depend on mailbox contents
 * start their own server. Each test also builds a TrustScope from the shared test authority's CA
 * file and captures the client log. The log is then searched for leaked passwords and for the
 * masked credential lines. The parameterised route test runs the same fetch and delete checks for
 * every pairing of TLS and APOP.
 */
#include "mailbox/CPOP3Connection.h"

#include <gtest/gtest.h>

#include "testsupport/MailFixtures.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"
#include "net/CPOP3Exception.h"
#include "peers/DovecotServer.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"

using testsupport::DovecotServer;
using testsupport::TestCertificateAuthority;
using testsupport::TrustScope;
using namespace std::chrono_literals;

namespace {

// The same password is given to the servers and then searched for in the log and in the connection
// by ExpectSecretNowhere, so it must not appear anywhere else in the output.
const std::string kPassword = "Geheim 123!";

class Pop3Dovecot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created once for the whole suite. No mail is dropped for bert here, and the range test
        // relies on bert's list being empty.
        s_server = new DovecotServer({{"anna", kPassword}, {"bert", "bert-pass"}});
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        // Reset to null after the delete so no pointer to the freed server is left behind once the
        // suite ends.
        s_server = nullptr;
    }

    // Built for each test from the shared authority's CA file, before any connection is made, so
    // that TLS connections to the test servers can verify their certificates.
    TrustScope m_trust{TestCertificateAuthority::Shared().CaFile()};
    CapturedLog m_log;
    static DovecotServer* s_server;
};

DovecotServer* Pop3Dovecot::s_server = nullptr;

// The label names the instance through ByLabel. tls selects Pop3sPort and a TLS connection. apop
// selects APOP instead of USER/PASS.
struct Pop3Route {
    const char* label;
    bool tls;
    bool apop;
};

class Pop3Routes : public Pop3Dovecot, public ::testing::WithParamInterface<Pop3Route> {};

}  // namespace

TEST_P(Pop3Routes, EveryFetchedMailEqualsTheStoredBytesAndOnlyDeletedMailsGo)
{
    const Pop3Route route = GetParam();
    // Gives each route a distinct account name; for example TlsApop yields "uta" and PlainUserPass
    // yields "upu".
    const std::string user = std::string("u") + (route.tls ? "t" : "p") + (route.apop ? "a" : "u");
    // Each route has a server of its own, so the cases do not see each other's mails.
    DovecotServer dovecot({{user, kPassword}});
    // Mails are dropped in fixture order, so server message n is expected to match fixtures[n -
    // 1], since the list is fetched again below.
    for (const MailFixture& fixture : MailFixtures())
        dovecot.DropMail(user, fixture.bytes);
    const std::vector<MailFixture> fixtures = MailFixtures();

    {
        CPOP3Connection pop3(m_log.Log());
        pop3.m_dwTimeout = 20s;
        pop3.Connect("localhost", route.tls ? dovecot.Pop3sPort() : dovecot.Pop3Port(), user, kPassword, route.tls,
                     route.apop, MailboxProtocolPOP3);
        ASSERT_TRUE(pop3.m_bPOP3Connected);
        int count = 0;
        std::uint64_t size = 0;
        // Stat fills in the message count and total size. Only the count is checked, because it
        // decides how many messages the loop visits.
        pop3.Stat(count, size);
        ASSERT_EQ(count, static_cast<int>(fixtures.size()));
        for (int n = 1; n <= count; ++n) {
            const std::string& expected = fixtures[static_cast<size_t>(n) - 1].bytes;
            SCOPED_TRACE(fixtures[static_cast<size_t>(n) - 1].label);
            EXPECT_EQ(pop3.GetMessageSize(n), expected.size());
            EXPECT_FALSE(pop3.GetMessageUID(n).empty());
            CPOP3Buffer mail;
            pop3.Retrieve(n, mail);
            // Compares the buffer with the stored bytes using ==, and prints both sizes on a
            // mismatch so that truncation shows at once.
            EXPECT_TRUE(mail == expected) << "mail differs, " << mail.size() << " vs " << expected.size() << " bytes";
            CPOP3Buffer header;
            pop3.RetrieveHeader(n, header);
            EXPECT_EQ(header, HeaderOf(expected));
        }
        // Marks message 2 only. The removal happens when Disconnect ends the session, and it is
        // checked after the client goes out of scope.
        pop3.Delete(2);
        pop3.Disconnect(MailboxProtocolPOP3, true);
        EXPECT_FALSE(pop3.m_bPOP3Connected);
        ExpectSecretNowhere(m_log, pop3, kPassword);
        // Credentials must appear only masked: "send: APOP <user> ***" for APOP, or "send: PASS
        // ***" otherwise.
        EXPECT_NE(m_log.AllText().find(route.apop ? "send: APOP " + user + " ***" : std::string("send: PASS ***")),
                  std::string::npos);
    }
    // One of the four or more fixtures is gone, so the deletion was committed when the session
    // closed.
    EXPECT_EQ(dovecot.MailCount(user), fixtures.size() - 1);

    // A session that deletes nothing removes nothing.
    CPOP3Connection again(m_log.Log());
    // Uses the plain port and USER/PASS for every route, since only the mailbox state matters
    // here.
    again.Connect("127.0.0.1", dovecot.Pop3Port(), user, kPassword, false, false, MailboxProtocolPOP3);
    CPOP3Buffer first;
    // After message 2 was removed, the server numbers the messages afresh. Message 2 of this
    // session is therefore the former third mail, fixtures[2].
    again.Retrieve(2, first);
    EXPECT_EQ(first, fixtures[2].bytes);
    again.Disconnect(MailboxProtocolPOP3, true);
    // Disconnecting without any Delete leaves the count unchanged.
    EXPECT_EQ(dovecot.MailCount(user), fixtures.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Dovecot, Pop3Routes,
                         ::testing::Values(Pop3Route{"PlainUserPass", false, false}, Pop3Route{"PlainApop", false, true},
                                           Pop3Route{"TlsUserPass", true, false}, Pop3Route{"TlsApop", true, true}),
                         testsupport::ByLabel());

TEST_F(Pop3Dovecot, WrongPasswordFailsWithLoginErrorAndLeavesNothingOpen)
{
    // Both log-in methods must fail the same way against the shared server.
    for (const bool apop : {false, true}) {
        CPOP3Connection pop3(m_log.Log());
        pop3.m_dwTimeout = 20s;
        try {
            pop3.Connect("127.0.0.1", s_server->Pop3Port(), "anna", "wrong-password", false, apop, MailboxProtocolPOP3);
            FAIL() << "log-in with a wrong password succeeded";
        } catch (const CPOP3Exception& failure) {
            EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_LOGIN);
            // Dovecot answers "-ERR [AUTH] ...": trying again with the same password cannot help.
            EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::PermanentFailure);
        }
        EXPECT_FALSE(pop3.m_bPOP3Connected);
        // A failed log-in must leave neither protocol flag set.
        EXPECT_FALSE(pop3.m_bIMAPConnected);
        EXPECT_NE(pop3.GetLastErrorText().find("Unexpected LOGIN response"), std::string::npos);
        ExpectSecretNowhere(m_log, pop3, "wrong-password");
    }
}

TEST_F(Pop3Dovecot, MailNumberOutsideTheListIsRefusedBeforeAnyCommand)
{
    CPOP3Connection pop3(m_log.Log());
    pop3.Connect("127.0.0.1", s_server->Pop3Port(), "bert", "bert-pass", false, false, MailboxProtocolPOP3);
    CPOP3Buffer mail;
    // Message numbers start at 1, so 0 is always refused. Bert's list is empty, so 1 is refused
    // too, and Delete applies the same check.
    EXPECT_THROW(pop3.Retrieve(0, mail), std::invalid_argument);
    EXPECT_THROW(pop3.Retrieve(1, mail), std::invalid_argument);
    EXPECT_THROW(pop3.Delete(1), std::invalid_argument);
    pop3.Disconnect(MailboxProtocolPOP3, true);
}

TEST_F(Pop3Dovecot, CertificateForAnotherHostIsRefusedAndAPinnedSelfSignedOneAccepted)
{
    // This server presents a certificate issued for another host, so verification fails when the
    // client connects by the name "localhost".
    DovecotServer otherHost({{"anna", kPassword}}, &TestCertificateAuthority::Shared().OtherHost());
    CPOP3Connection pop3(m_log.Log());
    try {
        pop3.Connect("localhost", otherHost.Pop3sPort(), "anna", kPassword, true, false, MailboxProtocolPOP3);
        FAIL() << "connected to a server whose certificate names another host";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_SSL_CONNECT_FAILED);
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::TemporaryFailure);
        // The prefix once: the error goes on with its own response, not its formatted text.
        const std::string message = failure.GetErrorMessage();
        const std::string prefix = "Failed to connect via SSL: Details:";
        // rfind(prefix) == 0 holds only when the message starts with the prefix. Together with the
        // equality check below, this shows the prefix is not applied twice.
        EXPECT_EQ(message.rfind(prefix), 0u) << message;
        EXPECT_EQ(message, pop3.GetLastErrorText());
    }
    EXPECT_FALSE(pop3.m_bPOP3Connected);
    EXPECT_NE(pop3.GetLastErrorText().find("certificate verification failed"), std::string::npos);

    DovecotServer selfSigned({{"anna", kPassword}}, &TestCertificateAuthority::Shared().SelfSigned());
    // The self-signed certificate is refused while no fingerprint is pinned. The same connection
    // object is then reused after the failed attempt.
    EXPECT_THROW(pop3.Connect("localhost", selfSigned.Pop3sPort(), "anna", kPassword, true, false, MailboxProtocolPOP3),
                 CPOP3Exception);
    // Pinning the certificate's SHA-256 fingerprint makes the same connect succeed.
    pop3.m_strPinnedFingerprint = TestCertificateAuthority::Shared().SelfSigned().sha256;
    pop3.Connect("localhost", selfSigned.Pop3sPort(), "anna", kPassword, true, false, MailboxProtocolPOP3);
    EXPECT_TRUE(pop3.m_bPOP3Connected);
    pop3.Disconnect(MailboxProtocolPOP3, true);
}

// A one-line HTML part of 2 MiB, past the reply reader's line bound: the mail data is streamed
// in pieces, arrives byte for byte over both protocols, and the session still ends with its
// closing commands, so the deletions of that run take effect.
TEST_F(Pop3Dovecot, MailWithOneTwoMebibyteLineArrivesWholeAndItsDeletionTakesEffect)
{
    // The body line is 2 * 1024 * 1024 = 2097152 'x' bytes plus the tags, well past the reply
    // reader's line bound.
    const std::string bigMail = "Subject: one long line\r\nContent-Type: text/html\r\n\r\n<p>" +
                                std::string(2 * 1024 * 1024, 'x') + "</p>\r\n";
    for (const int protocol : {MailboxProtocolPOP3, MailboxProtocolIMAP}) {
        SCOPED_TRACE(protocol == MailboxProtocolPOP3 ? "POP3" : "IMAP");
        // A fresh server for each protocol, so the IMAP pass does not see the POP3 pass's
        // deletions.
        DovecotServer dovecot({{"anna", kPassword}});
        dovecot.DropMail("anna", bigMail);
        dovecot.DropMail("anna", "Subject: small\r\n\r\nhello\r\n");
        CPOP3Connection client(m_log.Log());
        client.m_dwTimeout = 20s;
        client.Connect("127.0.0.1", protocol == MailboxProtocolPOP3 ? dovecot.Pop3Port() : dovecot.ImapPort(), "anna",
                       kPassword, false, false, protocol);
        std::string streamed;
        int pieces = 0;
        // Counts the calls as well as collecting the bytes. More than one piece shows the mail was
        // streamed rather than delivered in one block.
        const MailChunkSink sink = [&](std::string_view bytes) {
            streamed.append(bytes);
            ++pieces;
        };
        CPOP3Buffer buffered;
        if (protocol == MailboxProtocolPOP3) {
            // The same message is fetched twice, streamed and then buffered, so both paths are
            // compared with the same bytes.
            client.Retrieve(1, sink);
            client.Retrieve(1, buffered);
            client.Delete(1);
            client.Delete(2);
        } else {
            int found = 0;
            // ListIMAP runs before RetrieveIMAP and DeleteIMAP here, and in the sink test below.
            ASSERT_TRUE(client.ListIMAP(found));
            ASSERT_TRUE(client.RetrieveIMAP(1, sink));
            ASSERT_TRUE(client.RetrieveIMAP(1, buffered));
            ASSERT_TRUE(client.DeleteIMAP(1));
            ASSERT_TRUE(client.DeleteIMAP(2));
        }
        EXPECT_TRUE(streamed == bigMail) << streamed.size() << " vs " << bigMail.size() << " bytes";
        EXPECT_TRUE(buffered == bigMail) << buffered.size() << " vs " << bigMail.size() << " bytes";
        EXPECT_GT(pieces, 1);
        client.Disconnect(protocol, true);
        // Both mails are gone, so the closing commands still ran after the oversized fetch.
        EXPECT_EQ(dovecot.MailCount("anna"), 0u);
    }
}

// A sink that fails (a full disk) ends the fetch with its own exception; the session is out of
// step, so Disconnect deletes nothing and says so.
TEST_F(Pop3Dovecot, SinkThatThrowsAbortsTheFetchAndNothingIsDeleted)
{
    for (const int protocol : {MailboxProtocolPOP3, MailboxProtocolIMAP}) {
        SCOPED_TRACE(protocol == MailboxProtocolPOP3 ? "POP3" : "IMAP");
        DovecotServer dovecot({{"anna", kPassword}});
        dovecot.DropMail("anna", "Subject: a\r\n\r\n" + std::string(200000, 'a') + "\r\n");
        dovecot.DropMail("anna", "Subject: b\r\n\r\nb\r\n");
        CPOP3Connection client(m_log.Log());
        client.m_dwTimeout = 20s;
        client.Connect("127.0.0.1", protocol == MailboxProtocolPOP3 ? dovecot.Pop3Port() : dovecot.ImapPort(), "anna",
                       kPassword, false, false, protocol);
        const MailChunkSink failing = [](std::string_view) { throw std::runtime_error("disk full"); };
        if (protocol == MailboxProtocolPOP3) {
            // A deletion is queued before the failing fetch, so the test can show that the aborted
            // session does not commit it.
            client.Delete(2);
            EXPECT_THROW(client.Retrieve(1, failing), std::runtime_error);
        } else {
            int found = 0;
            ASSERT_TRUE(client.ListIMAP(found));
            ASSERT_TRUE(client.DeleteIMAP(2));
            EXPECT_THROW(client.RetrieveIMAP(1, failing), std::runtime_error);
        }
        // The session is out of step after the sink's exception, so Disconnect throws
        // CPOP3Exception instead of committing the queued deletion.
        EXPECT_THROW(client.Disconnect(protocol, true), CPOP3Exception);
        // Both mails remain, including message 2, which was marked for deletion.
        EXPECT_EQ(dovecot.MailCount("anna"), 2u);
    }
}

// TryConnect hands the caller one value: the text the admin reads, and the class and result
// code that tell a retry from giving up.
TEST_F(Pop3Dovecot, FailedTryConnectCarriesTheClassAndCodeOfItsCause)
{
    using kvEmailFramework::ReplyClass;
    // Greets, reads the USER line and accepts it, reads the PASS line, answers -ERR [IN-USE], and
    // then hangs. A refusal that a later retry may get past is expected to be temporary.
    testsupport::ScriptedPeer inUse({testsupport::ScriptedPeer::Send("+OK ready\r\n"),
                                     testsupport::ScriptedPeer::ReadLine(), testsupport::ScriptedPeer::Send("+OK\r\n"),
                                     testsupport::ScriptedPeer::ReadLine(),
                                     testsupport::ScriptedPeer::Send("-ERR [IN-USE] locked by another session\r\n"),
                                     testsupport::ScriptedPeer::Hang()});
    // Login refusals carry the facility-wrapped result code, while the closed-port case expects
    // the raw ECONNREFUSED value.
    const std::int32_t loginRefused = MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_LOGIN);
    struct Case {
        const char* label;
        int port;
        int protocol;
        const char* password;
        ReplyClass replyClass;
        std::int32_t replyCode;
        const char* textPart;
    };
    const Case cases[] = {
        {"pop3 wrong password", s_server->Pop3Port(), MailboxProtocolPOP3, "wrong", ReplyClass::PermanentFailure,
         loginRefused, "Unexpected LOGIN response, Last Response: -ERR"},
        {"imap wrong password", s_server->ImapPort(), MailboxProtocolIMAP, "wrong", ReplyClass::PermanentFailure,
         loginRefused, "Unexpected LOGIN response, Last Response: a001 NO [AUTHENTICATIONFAILED]"},
        {"pop3 mailbox in use", inUse.Port(), MailboxProtocolPOP3, "secret", ReplyClass::TemporaryFailure,
         loginRefused, "-ERR [IN-USE] locked by another session"},
        {"closed port", testsupport::ClosedTcpPort(), MailboxProtocolIMAP, kPassword.c_str(),
         ReplyClass::TemporaryFailure, ECONNREFUSED, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CPOP3Connection connection(m_log.Log());
        connection.m_dwTimeout = 10s;
        // TryConnect returns a value that tests false on failure and exposes the failure through
        // Error(), so no exception reaches the caller.
        const auto connected = connection.TryConnect("127.0.0.1", c.port, "anna", c.password, false, false, c.protocol);
        ASSERT_FALSE(connected);
        const platform::Failure& failure = connected.Error();
        EXPECT_EQ(failure.replyClass, c.replyClass);
        EXPECT_EQ(failure.replyCode, c.replyCode);
        // The failure kind must follow the reply class: permanent for PermanentFailure and
        // temporary for everything else.
        EXPECT_EQ(failure.kind, c.replyClass == ReplyClass::PermanentFailure ? platform::FailureKind::Permanent
                                                                              : platform::FailureKind::Temporary);
        // The failure text is the same text the connection reports through GetLastErrorText.
        EXPECT_EQ(failure.text, connection.GetLastErrorText());
        EXPECT_NE(failure.text.find(c.textPart), std::string::npos) << failure.text;
        EXPECT_FALSE(connection.m_bPOP3Connected || connection.m_bIMAPConnected);
    }

    CPOP3Connection connection(m_log.Log());
    connection.m_dwTimeout = 10s;
    // A successful TryConnect sets only the flag of the protocol that was used, which is IMAP
    // here.
    ASSERT_TRUE(connection.TryConnect("127.0.0.1", s_server->ImapPort(), "anna", kPassword, false, false,
                                      MailboxProtocolIMAP));
    EXPECT_TRUE(connection.m_bIMAPConnected);
    connection.Disconnect(MailboxProtocolIMAP, true);
}
