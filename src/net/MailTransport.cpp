#include "net/MailTransport.h"

#include "net/CSSLException.h"

namespace kvEmailFramework {

void MailTransport::Open(const std::string& host, int port, bool useTls, const std::string& pinnedSha256,
                         std::chrono::milliseconds timeout)
{
    Close();
    m_useTls = useTls;
    m_socket.ConnectWithTimeout(host, port, timeout);
    if (useTls)
        StartTls(host, pinnedSha256, timeout);
    m_reader.Attach(&Channel(), timeout);
}

void MailTransport::StartTls(const std::string& host, const std::string& pinnedSha256,
                             std::chrono::milliseconds timeout)
{
    m_tlsContext = std::make_unique<CTlsClientContext>();
    if (!m_tlsSession.Create(m_tlsContext->Get(), m_socket))
        throw CSSLException(SSLStep::Setup, GetOpenSSLErrorText());
    m_tlsSession.Connect(host, pinnedSha256, timeout);
}

void MailTransport::Close() noexcept
{
    m_reader.Detach();
    m_tlsSession.Close();
    m_socket.Close();
    m_tlsContext.reset();
}

void MailTransport::Send(std::string_view bytes, std::chrono::milliseconds timeout)
{
    Channel().Send(bytes, timeout);
    m_reader.BeginReply();
}

ILineChannel& MailTransport::Channel()
{
    if (m_useTls)
        return m_tlsSession;
    return m_socket;
}

}  // namespace kvEmailFramework
