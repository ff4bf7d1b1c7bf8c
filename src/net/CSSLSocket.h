// CSSLSocket: one TLS session from the first byte over a connected CWSocket, for both mail
// clients. Owns the OpenSSL session; the socket stays owned by the MailTransport, but Close()
// closes it too. The handshake sends SNI for host names and checks the certificate chain
// against the trust store and the host name (or IP address) the client connected to; a pinned
// SHA-256 fingerprint of the server certificate replaces the chain and name check for servers
// with a self-signed certificate. Nothing else turns the check off.
// Every wait is limited by the time-out of the call. One thread at a time.
// Failures throw CSSLException (TLS) or CWSocketException (time-out, socket error).
#pragma once

#include <chrono>
#include <string>

#include <openssl/ssl.h>

#include "net/CSSLException.h"
#include "net/CWSocket.h"
#include "net/ILineChannel.h"

namespace kvEmailFramework {

class CSSLSocket final : public ILineChannel {
public:
    CSSLSocket() = default;
    CSSLSocket(const CSSLSocket&) = delete;
    CSSLSocket& operator=(const CSSLSocket&) = delete;
    ~CSSLSocket() override;

    // Makes a new session from `context` bound to the connected `socket`, ending a previous
    // one. False when OpenSSL cannot make the session (the queued errors tell why).
    bool Create(SSL_CTX* context, CWSocket& socket);

    // Runs the handshake for `host` (the name or address the socket was connected to).
    // `pinnedSha256`: empty, or the server certificate's SHA-256 digest in hexadecimal
    // (colons and blanks allowed, any case, with or without openssl's "sha256 Fingerprint=").
    // A certificate refused as untrusted is named in the failure text by its SHA-256 fingerprint.
    // Throws: CSSLException (step Handshake, with the reason), CWSocketException (ETIMEDOUT).
    void Connect(const std::string& host, const std::string& pinnedSha256, std::chrono::milliseconds timeout);

    void Send(std::string_view bytes, std::chrono::milliseconds timeout) override;
    ReceiveResult Receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout) override;

    // Sends close_notify once without waiting for the peer's, frees the session and closes the
    // socket under it. Idempotent.
    void Close() noexcept;

private:
    // Waits for what OpenSSL asked for after a result of `result`; false when the time ran out.
    // Throws: CSSLException for a real failure of `step`.
    bool WaitForRetry(int result, SSLStep step, std::chrono::steady_clock::time_point deadline);
    std::string HandshakeFailureText() const;
    void CheckPinnedFingerprint(const std::string& pinnedSha256) const;

    SSL* m_session = nullptr;
    CWSocket* m_socket = nullptr;
};

// Orderly end of a session: one close_notify, never a wait; frees it and sets it to null.
void ShutdownSSLSession(SSL*& session) noexcept;

// The SHA-256 digest of a certificate as 64 upper-case hexadecimal digits.
std::string CertificateSha256(X509* certificate);

}  // namespace kvEmailFramework
