#include "net/CTlsClientContext.h"

#include <utility>

#include "net/CSSLException.h"

namespace kvEmailFramework {

CTlsClientContext::CTlsClientContext()
{
    m_context = SSL_CTX_new(TLS_client_method());
    if (m_context == nullptr)
        throw CSSLException(SSLStep::Context, "cannot create the TLS context: " + GetOpenSSLErrorText());
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // Both protocols frame their data (end line, literal count, DATA terminator), so a peer
    // that drops the connection without close_notify is noticed by the protocol layer.
    SSL_CTX_set_options(m_context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(m_context) != 1) {
        const std::string text = GetOpenSSLErrorText();
        SSL_CTX_free(m_context);
        m_context = nullptr;
        throw CSSLException(SSLStep::Context, "cannot load the trusted certificates: " + text);
    }
}

CTlsClientContext::CTlsClientContext(CTlsClientContext&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr))
{
}

CTlsClientContext& CTlsClientContext::operator=(CTlsClientContext&& other) noexcept
{
    if (this != &other) {
        SSL_CTX_free(m_context);
        m_context = std::exchange(other.m_context, nullptr);
    }
    return *this;
}

CTlsClientContext::~CTlsClientContext() { SSL_CTX_free(m_context); }

}  // namespace kvEmailFramework
