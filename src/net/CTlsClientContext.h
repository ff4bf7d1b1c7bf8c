// CTlsClientContext: the OpenSSL client context both mail clients lay their sessions on.
// TLS 1.2 or later only; the peer's certificate is checked against the system's trust store
// (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply). Owns the SSL_CTX and
// frees it in its destructor. Move-only; one thread at a time.
#pragma once

#include <openssl/ssl.h>

namespace kvEmailFramework {

class CTlsClientContext {
public:
    // Throws: CSSLException (step Setup) when OpenSSL cannot make the context.
    CTlsClientContext();
    CTlsClientContext(CTlsClientContext&& other) noexcept;
    CTlsClientContext& operator=(CTlsClientContext&& other) noexcept;
    CTlsClientContext(const CTlsClientContext&) = delete;
    CTlsClientContext& operator=(const CTlsClientContext&) = delete;
    ~CTlsClientContext();

    SSL_CTX* Get() const { return m_context; }

private:
    SSL_CTX* m_context = nullptr;
};

}  // namespace kvEmailFramework
