/*
 * Runs the TLS client session against a local Dovecot server whose certificate comes from a test
 * authority, and against scripted peers that stay silent or speak plain text. Each test trusts the
 * authority's CA file through the fixture unless a case scopes in another trust. The tests check
 * that chain, host name, expiry and a pinned fingerprint decide the handshake, that failures carry
 * a reason and the fingerprint, and how OpenSSL's error queue becomes text.
 */
#include "net/CSSLSocket.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "net/CSSLException.h"
#include "net/CTlsClientContext.h"
#include "net/CWSocketException.h"
#include "peers/DovecotServer.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"
#include "util/Text.h"

using namespace kvEmailFramework;
using testsupport::DovecotServer;
using testsupport::TestCertificateAuthority;
using testsupport::TrustScope;
using namespace std::chrono_literals;

namespace {

std::vector<testsupport::MailboxUser> Users() { return {{"anna", "secret"}}; }

const TestCertificateAuthority& Authority() { return TestCertificateAuthority::Shared(); }

// Connects to `port`, runs the handshake for `host` and returns the first line the server
// sends; throws what the handshake throws.
std::string GreetingOverTls(const std::string& host, int port, const std::string& pin = {})
{
    // The loop reads until the first line end or until Receive stops returning data, so a greeting
    // split over records still comes whole.
    CTlsClientContext context;
    CWSocket socket;
    socket.ConnectWithTimeout(host, port, 10s);
    CSSLSocket session;
    EXPECT_TRUE(session.Create(context.Get(), socket));
    session.Connect(host, pin, 10s);
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos) {
        const ReceiveResult result = session.Receive(buffer, sizeof buffer, 10s);
        if (result.status != ReceiveStatus::Data)
            break;
        text.append(buffer, result.size);
    }
    // LOGOUT and Close end the session; the check after them shows that closing the session closes
    // the plain socket too.
    session.Send("a1 LOGOUT\r\n", 10s);
    session.Close();
    EXPECT_FALSE(socket.IsOpen());
    return text;
}

// Returns the text of a handshake failure; a successful handshake returns a sentence that contains
// none of the phrases the callers look for, so their find checks fail. Failures of any other type
// pass through to the test.
std::string HandshakeFailure(const std::string& host, int port, const std::string& pin = {})
{
    try {
        GreetingOverTls(host, port, pin);
    } catch (const CSSLException& failure) {
        EXPECT_EQ(failure.Step(), SSLStep::Handshake);
        return failure.what();
    }
    return "handshake succeeded";
}

class CSSLSocketTest : public ::testing::Test {
protected:
    TrustScope m_trust{Authority().CaFile()};
};

}  // namespace

TEST_F(CSSLSocketTest, HandshakeChecksChainAndHostNameAndAddress)
{
    DovecotServer dovecot(Users());
    // The test expects the certificate to be accepted both by host name and by the IP address.
    EXPECT_EQ(GreetingOverTls("localhost", dovecot.ImapsPort()).rfind("* OK", 0), 0u);
    EXPECT_EQ(GreetingOverTls("127.0.0.1", dovecot.ImapsPort()).rfind("* OK", 0), 0u);
}

TEST_F(CSSLSocketTest, CertificateFromAnUntrustedIssuerIsRefused)
{
    DovecotServer dovecot(Users());
    // While this scope lives, the test expects the authority's chain to be untrusted and only the
    // self-signed certificate trusted, so verification fails.
    TrustScope otherTrust(Authority().SelfSigned().certificate);
    EXPECT_NE(HandshakeFailure("localhost", dovecot.ImapsPort()).find("certificate verification failed"),
              std::string::npos);
}

TEST_F(CSSLSocketTest, CertificateForAnotherHostNameIsRefused)
{
    DovecotServer dovecot(Users(), &Authority().OtherHost());
    const std::string text = HandshakeFailure("localhost", dovecot.ImapsPort());
    EXPECT_NE(text.find("certificate verification failed"), std::string::npos) << text;
    EXPECT_NE(text.find("mismatch"), std::string::npos) << text;
}

// The fingerprint is named too, so the admin can compare it with the server's own.
TEST_F(CSSLSocketTest, VerificationFailureSaysWhyAndNamesTheFingerprint)
{
    struct Case {
        const char* label;
        const testsupport::ServerCertificate* certificate;
        std::filesystem::path trusted;
        const char* reason;
    };
    const Case cases[] = {
        {"expired", &Authority().Expired(), Authority().CaFile(), "expired"},
        {"host name", &Authority().OtherHost(), Authority().CaFile(), "mismatch"},
        {"untrusted", &Authority().Localhost(), Authority().SelfSigned().certificate, "issuer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DovecotServer dovecot(Users(), c.certificate);
        TrustScope trust(c.trusted);
        const std::string text = HandshakeFailure("localhost", dovecot.ImapsPort());
        EXPECT_EQ(text.rfind("certificate verification failed: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The fingerprint appears as the authority records it, inside parentheses, after the
        // reason.
        EXPECT_NE(text.find("(server certificate SHA-256 fingerprint " + c.certificate->sha256 + ")"), std::string::npos)
            << text;
    }
}

TEST_F(CSSLSocketTest, PinnedFingerprintAdmitsASelfSignedServerAndOnlyThatOne)
{
    DovecotServer dovecot(Users(), &Authority().SelfSigned());
    EXPECT_NE(HandshakeFailure("localhost", dovecot.ImapsPort()).find("certificate verification failed"),
              std::string::npos);

    // Builds the colon form from the hex digest: for a digest starting AB12CD it gives "ab:12:cd".
    std::string pin;
    for (size_t i = 0; i < Authority().SelfSigned().sha256.size(); i += 2)
        pin += (i == 0 ? "" : ":") + util::ToLower(Authority().SelfSigned().sha256.substr(i, 2));
    // The forms an admin pastes: openssl 3's and 1.1's output of "x509 -fingerprint -sha256",
    // the bare digits, with blanks or a line end around them.
    for (const std::string& pasted : {pin, "sha256 Fingerprint=" + util::ToUpper(pin), "SHA256 Fingerprint=" + pin,
                                      Authority().SelfSigned().sha256, " sha256 Fingerprint=" + pin + "\n"}) {
        SCOPED_TRACE(pasted);
        EXPECT_EQ(GreetingOverTls("localhost", dovecot.ImapsPort(), pasted).rfind("* OK", 0), 0u);
    }

    // A real fingerprint, but of another certificate, is refused with a mismatch rather than
    // accepted.
    const std::string wrongPin = Authority().Localhost().sha256;
    EXPECT_NE(HandshakeFailure("localhost", dovecot.ImapsPort(), wrongPin).find("does not match"), std::string::npos);
}

TEST_F(CSSLSocketTest, SilentServerEndsTheHandshakeWithATimeOut)
{
    testsupport::ScriptedPeer silent({testsupport::ScriptedPeer::Hang()});
    CTlsClientContext context;
    CWSocket socket;
    socket.ConnectWithTimeout("127.0.0.1", silent.Port(), 5s);
    CSSLSocket session;
    ASSERT_TRUE(session.Create(context.Get(), socket));
    try {
        // A server that never answers ends the handshake as a socket error with ETIMEDOUT after
        // 200 ms, not as a TLS failure.
        session.Connect("127.0.0.1", {}, 200ms);
        FAIL() << "handshake with a silent server succeeded";
    } catch (const CWSocketException& failure) {
        EXPECT_EQ(failure.ErrorCode(), ETIMEDOUT);
    }
}

TEST_F(CSSLSocketTest, PlainTextServerFailsTheHandshakeWithAReason)
{
    testsupport::ScriptedPeer plain({testsupport::ScriptedPeer::Send("+OK plain POP3 here\r\n"),
                                     testsupport::ScriptedPeer::Hang()});
    // The test asks only for a non-empty reason, not for any wording.
    const std::string text = HandshakeFailure("127.0.0.1", plain.Port());
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "handshake succeeded");
}

TEST(GetOpenSSLErrorText, EveryQueuedErrorOnItsOwnLineAndTheQueueEmptied)
{
    // The queue starts empty here, so the text below holds only the two errors raised.
    EXPECT_EQ(GetOpenSSLErrorText(), "");
    ERR_raise(ERR_LIB_SSL, SSL_R_NULL_SSL_METHOD_PASSED);
    ERR_raise(ERR_LIB_SSL, SSL_R_NO_CIPHERS_AVAILABLE);
    const std::string text = GetOpenSSLErrorText();
    const std::size_t firstEnd = text.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos) << text;
    // The first line holds the first error raised: the queue is read oldest first.
    EXPECT_NE(text.substr(0, firstEnd).find("null ssl method passed"), std::string::npos) << text;
    EXPECT_NE(text.find("no ciphers available", firstEnd), std::string::npos) << text;
    // The last error also ends in CRLF: the final line end sits two bytes before the end of the
    // text.
    EXPECT_EQ(text.size() - 2, text.rfind("\r\n")) << text;
    // An empty second read shows that the first one drained the queue.
    EXPECT_EQ(GetOpenSSLErrorText(), "");
}
