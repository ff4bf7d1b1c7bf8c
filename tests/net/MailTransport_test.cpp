// The transport under both mail clients, against a real IMAPS server and scripted peers.
#include "net/MailTransport.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "net/CSSLException.h"
#include "net/CWSocketException.h"
#include "peers/DovecotServer.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/CapturedLog.h"

using namespace kvEmailFramework;
using testsupport::DovecotServer;
using testsupport::ScriptedPeer;
using testsupport::TestCertificateAuthority;
using testsupport::TrustScope;
using namespace std::chrono_literals;

namespace {

// Each test gets a receiving transport that logs into a captured log; m_trust is declared first,
// so it is constructed before the transport and destroyed after it.
class MailTransportTest : public ::testing::Test {
protected:
    // Reads one line through the transport's reader, records a failure if the read does not
    // succeed, and returns whatever it got.
    std::string FirstLine()
    {
        std::string line;
        EXPECT_EQ(m_transport.Reader().ReadLine(line), ReadStatus::Ok);
        return line;
    }

    TrustScope m_trust{TestCertificateAuthority::Shared().CaFile()};
    CapturedLog m_log;
    MailTransport m_transport{LogKindReceive, m_log.Log()};
};

}  // namespace

// The reader reads from the channel the connection was opened with, and that channel is the
// one a command goes out on: over TLS the plain socket must carry neither.
TEST_F(MailTransportTest, ReaderAndChannelUseTheSessionOfTheOpenKind)
{
    DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"anna", "secret"}});
    // The same transport object is opened again after Close, once plain and once over TLS, so
    // reuse is covered too.
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        m_transport.Open("localhost", tls ? dovecot.ImapsPort() : dovecot.ImapPort(), tls, {}, 10s);
        EXPECT_TRUE(m_transport.IsOpen());
        // rfind with position 0 only matches at the start, so this checks that the line begins
        // with the greeting.
        EXPECT_EQ(FirstLine().rfind("* OK", 0), 0u);
        // The IMAP server answers LOGOUT with an untagged BYE before its tagged reply, and that
        // BYE is the line read next.
        m_transport.Channel().Send("a1 LOGOUT\r\n", 10s);
        EXPECT_EQ(FirstLine().rfind("* BYE", 0), 0u);
        m_transport.Close();
        EXPECT_FALSE(m_transport.IsOpen());
    }
}

TEST_F(MailTransportTest, SendAfterCloseFailsOnTheChannelOfTheLastOpen)
{
    ScriptedPeer plain({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::Hang()});
    m_transport.Open("127.0.0.1", plain.Port(), false, {}, 10s);
    m_transport.Close();
    try {
        m_transport.Channel().Send("QUIT\r\n", 1s);
        FAIL() << "send on a closed socket succeeded";
    } catch (const CWSocketException& failure) {
        // A plain connection that was closed fails at the socket with ENOTCONN.
        EXPECT_EQ(failure.ErrorCode(), ENOTCONN);
    }

    DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"anna", "secret"}});
    m_transport.Open("localhost", dovecot.ImapsPort(), true, {}, 10s);
    m_transport.Close();
    // After a TLS open the channel is the TLS session, so the same send now fails with a
    // CSSLException instead.
    EXPECT_THROW(m_transport.Channel().Send("a1 LOGOUT\r\n", 1s), CSSLException);
}

TEST_F(MailTransportTest, FailuresOfOpenLeaveItClosed)
{
    ScriptedPeer plainText({ScriptedPeer::Send("+OK plain POP3 here\r\n"), ScriptedPeer::Hang()});
    try {
        // TLS is asked of a server that speaks plain text, so TCP connects and the failure comes
        // from the handshake.
        m_transport.Open("127.0.0.1", plainText.Port(), true, {}, 5s);
        FAIL() << "TLS handshake with a plain-text server succeeded";
    } catch (const CSSLException& failure) {
        EXPECT_EQ(failure.Step(), SSLStep::Handshake);
    }
    EXPECT_FALSE(m_transport.IsOpen());

    try {
        // Nothing listens, so the TCP connect is refused and the socket exception comes out before
        // any TLS step.
        m_transport.Open("127.0.0.1", testsupport::ClosedTcpPort(), true, {}, 5s);
        FAIL() << "connected to a closed port";
    } catch (const CWSocketException& failure) {
        EXPECT_EQ(failure.ErrorCode(), ECONNREFUSED);
    }
    EXPECT_FALSE(m_transport.IsOpen());
}
