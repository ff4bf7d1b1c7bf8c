#include "net/CSSLSocket.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "net/CSSLException.h"
#include "net/CWSocketException.h"
#include "platform/Hex.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace kvEmailFramework {
namespace {

bool IsIpAddress(const std::string& host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// What `openssl x509 -noout -fingerprint -sha256` prints ("sha256 Fingerprint=59:27:..."; older
// versions "SHA256 Fingerprint=") may be pasted as it is; so may the bare digits.
std::string NormalizedFingerprint(const std::string& text)
{
    constexpr std::string_view kOpensslPrefix = "sha256 fingerprint=";
    std::string_view value = text;
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
        value.remove_prefix(1);
    if (util::StartsWithNoCase(value, kOpensslPrefix))
        value.remove_prefix(kOpensslPrefix.size());
    std::string digits;
    for (const char c : value)
        if (c != ':' && !std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    return util::ToUpper(digits);
}

// The server certificate's fingerprint, for the admin who wants to compare or pin it. The leaf
// is taken from the chain the server sent: after a failed verification OpenSSL keeps no peer
// certificate.
std::string PeerFingerprint(SSL* session)
{
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(session);
    if (chain == nullptr || sk_X509_num(chain) == 0)
        return {};
    return CertificateSha256(sk_X509_value(chain, 0));
}

}  // namespace

void ShutdownSSLSession(SSL*& session) noexcept
{
    if (session == nullptr)
        return;
    // One close_notify is enough for our side; waiting for the peer's reply could hang on a
    // server that never sends it.
    SSL_shutdown(session);
    ERR_clear_error();
    SSL_free(session);
    session = nullptr;
}

std::string CertificateSha256(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    const std::string_view bytes(reinterpret_cast<const char*>(digest), length);
    return platform::HexEncode(bytes, platform::HexCase::Upper);
}

CSSLSocket::~CSSLSocket() { Close(); }

bool CSSLSocket::Create(SSL_CTX* context, CWSocket& socket)
{
    SSL* session = SSL_new(context);
    if (session == nullptr)
        return false;
    ShutdownSSLSession(m_session);
    if (SSL_set_fd(session, socket.Handle()) != 1) {
        SSL_free(session);
        m_socket = nullptr;
        return false;
    }
    m_session = session;
    m_socket = &socket;
    return true;
}

bool CSSLSocket::WaitForRetry(int result, SSLStep step, std::chrono::steady_clock::time_point deadline)
{
    switch (SSL_get_error(m_session, result)) {
    case SSL_ERROR_WANT_READ:
        return m_socket->WaitReadable(Remaining(deadline));
    case SSL_ERROR_WANT_WRITE:
        return m_socket->WaitWritable(Remaining(deadline));
    case SSL_ERROR_SYSCALL: {
        const int error = errno;
        std::string text = GetOpenSSLErrorText();
        throw CSSLException(step, text.empty() ? CUtility::GetErrorText(error != 0 ? error : ECONNRESET) : text);
    }
    default:
        throw CSSLException(step, step == SSLStep::Handshake ? HandshakeFailureText() : GetOpenSSLErrorText());
    }
}

std::string CSSLSocket::HandshakeFailureText() const
{
    const long verified = SSL_get_verify_result(m_session);
    std::string text = GetOpenSSLErrorText();
    if (verified == X509_V_OK)
        return text;
    std::string reason = std::string("certificate verification failed: ") + X509_verify_cert_error_string(verified);
    if (const std::string fingerprint = PeerFingerprint(m_session); !fingerprint.empty())
        reason += " (server certificate SHA-256 fingerprint " + fingerprint + ")";
    return reason + "\r\n" + text;
}

void CSSLSocket::Connect(const std::string& host, const std::string& pinnedSha256, std::chrono::milliseconds timeout)
{
    if (m_session == nullptr || m_socket == nullptr)
        throw CSSLException(SSLStep::Setup, "no TLS session");
    ERR_clear_error();
    const bool pinned = !pinnedSha256.empty();
    // SNI is for host names only (RFC 6066); an address is checked against the IP SAN instead.
    // A name OpenSSL cannot take would leave the check unset, and any certificate would do.
    bool named = true;
    if (!IsIpAddress(host)) {
        named = SSL_set_tlsext_host_name(m_session, host.c_str()) == 1 &&
                (pinned || SSL_set1_host(m_session, host.c_str()) == 1);
    } else if (!pinned) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_session), host.c_str()) == 1;
    }
    if (!named)
        throw CSSLException(SSLStep::Setup, "cannot set the server name '" + host + "' for the TLS check: " +
                                                GetOpenSSLErrorText());
    // With a pin the digest below is the whole check, so the chain may be self-signed.
    SSL_set_verify(m_session, pinned ? SSL_VERIFY_NONE : SSL_VERIFY_PEER, nullptr);

    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        const int result = SSL_connect(m_session);
        if (result == 1)
            break;
        if (!WaitForRetry(result, SSLStep::Handshake, deadline))
            ThrowWSocketException(ETIMEDOUT, m_socket->LogKind(), m_socket->Log());
    }
    if (pinned)
        CheckPinnedFingerprint(pinnedSha256);
}

void CSSLSocket::CheckPinnedFingerprint(const std::string& pinnedSha256) const
{
    X509* certificate = SSL_get1_peer_certificate(m_session);
    const std::string actual = CertificateSha256(certificate);
    X509_free(certificate);
    if (actual.empty() || actual != NormalizedFingerprint(pinnedSha256))
        throw CSSLException(SSLStep::Handshake,
                            "certificate verification failed: SHA-256 fingerprint " + actual +
                                " does not match the pinned fingerprint");
}

void CSSLSocket::Send(std::string_view bytes, std::chrono::milliseconds timeout)
{
    if (m_session == nullptr)
        throw CSSLException(SSLStep::Send, "no TLS session");
    while (!bytes.empty()) {
        ERR_clear_error();
        const auto deadline = DeadlineAfter(timeout);
        const int written = SSL_write(m_session, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)));
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (!WaitForRetry(written, SSLStep::Send, deadline))
            ThrowWSocketException(ETIMEDOUT, m_socket->LogKind(), m_socket->Log());
    }
}

ReceiveResult CSSLSocket::Receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout)
{
    if (m_session == nullptr)
        throw CSSLException(SSLStep::Receive, "no TLS session");
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        ERR_clear_error();
        const int received = SSL_read(m_session, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (received > 0)
            return {ReceiveStatus::Data, static_cast<std::size_t>(received)};
        if (SSL_get_error(m_session, received) == SSL_ERROR_ZERO_RETURN)
            return {ReceiveStatus::Closed, 0};
        if (!WaitForRetry(received, SSLStep::Receive, deadline))
            return {ReceiveStatus::TimedOut, 0};
    }
}

void CSSLSocket::Close() noexcept
{
    ShutdownSSLSession(m_session);
    if (m_socket != nullptr) {
        m_socket->Close();
        m_socket = nullptr;
    }
}

}  // namespace kvEmailFramework
