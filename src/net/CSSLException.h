// CSSLException: a TLS failure of a CSSLSocket or its context. Says at which step it failed,
// so each client can map it to its own error (the mailbox client's 392/393/395/411), and
// carries a text that says why (certificate untrusted, expired, host name mismatch,
// fingerprint mismatch, protocol error) with OpenSSL's queued errors. Thrown by value.
#pragma once

#include <stdexcept>
#include <string>

namespace kvEmailFramework {

// Context: the TLS context could not be made; Setup: the session over the socket could not.
enum class SSLStep { Context, Setup, Handshake, Send, Receive };

class CSSLException : public std::runtime_error {
public:
    CSSLException(SSLStep step, const std::string& text) : std::runtime_error(text), m_step(step) {}
    SSLStep Step() const { return m_step; }

private:
    SSLStep m_step;
};

// Every queued OpenSSL error of this thread as text, each followed by "\r\n"; empties the
// queue. An empty queue gives "".
std::string GetOpenSSLErrorText();
// The text for a TLS session the server closed during a read: OpenSSL's queued errors, or
// "the server closed the TLS session" when none are queued (an orderly close_notify).
std::string TlsClosedText();

}  // namespace kvEmailFramework
