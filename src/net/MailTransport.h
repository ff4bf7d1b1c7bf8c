// MailTransport: the connection under one mail session (mailbox client, SMTP client): a TCP
// socket, a TLS session over it from the first byte when asked for, and the reply reader on
// top of whichever carries the bytes. Owns all of them; the session owns the transport and
// uses it on its own thread only. Each Open makes a new TLS context, so a changed trust store
// is seen by the next connection. Close() ends the TLS session (one close_notify), closes the
// socket and forgets unread bytes; the destructor does the same.
// Open throws the transport's own errors; each session maps them to its result codes.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "net/CReplyReader.h"
#include "net/CSSLSocket.h"
#include "net/CTlsClientContext.h"
#include "net/CWSocket.h"
#include "net/ILineChannel.h"

class CLogging;

namespace kvEmailFramework {

class MailTransport {
public:
    // `logKind`: where the socket writes its failure line (LogKindReceive or LogKindSend).
    MailTransport(int logKind, const CLogging& log) : m_socket(logKind, &log) {}
    MailTransport(const MailTransport&) = delete;
    MailTransport& operator=(const MailTransport&) = delete;
    ~MailTransport() { Close(); }

    // Connects to `host` within `timeout`; with `useTls` runs the handshake, checking the
    // certificate against the trust store and `host`, or against `pinnedSha256` when that is
    // not empty. Then the reader reads from the connection with `timeout` for each wait.
    // Throws: CWSocketException (resolution, connect, handshake time-out), CSSLException (step
    // Setup when the context or session cannot be made, Handshake when the peer is refused).
    void Open(const std::string& host, int port, bool useTls, const std::string& pinnedSha256,
              std::chrono::milliseconds timeout);
    void Close() noexcept;

    // The channel of the last Open's kind (TLS or plain), also when it is closed: a send on a
    // closed channel throws that channel's error.
    ILineChannel& Channel();
    // Sends every byte over Channel(); what the peer sends next is the reply to them, read
    // under a deadline of its own (CReplyReader::BeginReply).
    // Throws: as ILineChannel::Send.
    void Send(std::string_view bytes, std::chrono::milliseconds timeout);
    CReplyReader& Reader() { return m_reader; }
    const CReplyReader& Reader() const { return m_reader; }
    bool IsOpen() const { return m_reader.IsAttached(); }
    // The last Open ran over TLS.
    bool IsTls() const { return m_useTls; }

private:
    void StartTls(const std::string& host, const std::string& pinnedSha256, std::chrono::milliseconds timeout);

    CWSocket m_socket;
    std::unique_ptr<CTlsClientContext> m_tlsContext;
    CSSLSocket m_tlsSession;
    CReplyReader m_reader;
    bool m_useTls = false;
};

}  // namespace kvEmailFramework
