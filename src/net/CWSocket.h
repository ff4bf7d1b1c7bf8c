// CWSocket: one TCP connection to a mail server (IPv4 or IPv6), owned by the MailTransport of
// its client (CPOP3Connection, the SMTP connection). Owns the descriptor (platform::UniqueFd)
// and closes it in Close() and the destructor. The descriptor stays non-blocking after the
// connect, so every send and receive waits with poll() and a time-out; SIGPIPE is ignored for
// the process and sends use MSG_NOSIGNAL. One thread at a time.
// Failures throw CWSocketException after one level-2 line to the socket's log kind;
// WaitReadable and WaitWritable report by their result only.
#pragma once

#include <chrono>
#include <string>

#include "net/ILineChannel.h"
#include "platform/UniqueFd.h"

class CLogging;
struct addrinfo;

namespace kvEmailFramework {

class CWSocket final : public ILineChannel {
public:
    // The connect time-out of Connect(), which the caller gives no time-out for.
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{60000};

    // `logKind`: LogKindReceive for the mailbox client, LogKindSend for the SMTP client.
    explicit CWSocket(int logKind = 0, const CLogging* log = nullptr);
    CWSocket(const CWSocket&) = delete;
    CWSocket& operator=(const CWSocket&) = delete;
    ~CWSocket() override;

    int LogKind() const { return m_logKind; }
    const CLogging* Log() const { return m_log; }

    // Connect within kDefaultConnectTimeout; a name that does not resolve also writes
    // "SocketOutboundThread create listen socket error %s" to the send log.
    // Throws: CWSocketException.
    void Connect(const std::string& host, int port);
    // Resolves `host` (name or address) and tries its addresses in order until one accepts,
    // all within `timeout`. Closes a previous connection first.
    // Throws: CWSocketException (ETIMEDOUT when the time runs out, ECONNREFUSED, ...).
    void ConnectWithTimeout(const std::string& host, int port, std::chrono::milliseconds timeout);

    bool WaitReadable(std::chrono::milliseconds timeout) const;
    bool WaitWritable(std::chrono::milliseconds timeout) const;

    bool IsOpen() const { return m_socket.IsOpen(); }
    int Handle() const { return m_socket.Get(); }
    // Closes the descriptor when one is open; idempotent.
    void Close() noexcept;

    void Send(std::string_view bytes, std::chrono::milliseconds timeout) override;
    ReceiveResult Receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout) override;

private:
    [[noreturn]] void Fail(int errorCode, std::string detail = {}) const;
    bool TryAddress(const addrinfo& address, std::chrono::steady_clock::time_point deadline,
                    int& lastError);

    int m_logKind;
    const CLogging* m_log;
    platform::UniqueFd m_socket;
};

}  // namespace kvEmailFramework
