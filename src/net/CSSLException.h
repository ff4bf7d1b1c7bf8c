// CSSLException: a TLS failure of a CSSLSocket or its context. Says at which step it failed,
// so each client can map it to its own error (the mailbox client's 392/393/395/411), and
// carries a text that says why (certificate untrusted, expired, host name mismatch,
// fingerprint mismatch, protocol error) with OpenSSL's queued errors. Thrown by value.
#pragma once

#include <stdexcept>
#include <string>

namespace kvEmailFramework {

enum class SSLStep { Setup, Handshake, Send, Receive };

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

}  // namespace kvEmailFramework
