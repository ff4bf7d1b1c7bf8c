#include "net/CWSocket.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

#include "logging/CLogging.h"
#include "net/CWSocketException.h"
#include "util/CUtility.h"

namespace kvEmailFramework {
namespace {

// A peer that closes while we write must not end the process; OpenSSL writes to the
// descriptor itself, so MSG_NOSIGNAL alone would not cover TLS sessions.
void IgnoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// poll() for `events`, restarting after signals with the time that is left.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    if (fd < 0)
        return false;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        pollfd entry{fd, events, 0};
        // poll takes an int of milliseconds: a longer wait is cut to the longest it can take.
        const long long left = std::min<long long>(Remaining(deadline).count(), std::numeric_limits<int>::max());
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

CWSocket::CWSocket(int logKind, const CLogging* log) : m_logKind(logKind), m_log(log) {}

CWSocket::~CWSocket() { Close(); }

void CWSocket::Fail(int errorCode, std::string detail) const
{
    ThrowWSocketException(errorCode, m_logKind, m_log, std::move(detail));
}

void CWSocket::Connect(const std::string& host, int port) { ConnectWithTimeout(host, port, kDefaultConnectTimeout); }

void CWSocket::ConnectWithTimeout(const std::string& host, int port, std::chrono::milliseconds timeout)
{
    IgnoreSigpipeOnce();
    Close();
    const auto deadline = DeadlineAfter(timeout);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* resolvedList = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &resolvedList);
    if (resolved != 0) {
        // Written to the send log whatever this socket's own log kind, before the exception's line.
        if (m_log != nullptr)
            m_log->WriteOldLogEntry(LogLevelError, LogKindSend,
                                    "SocketOutboundThread create listen socket error " + CUtility::GetErrorText(EHOSTUNREACH));
        Fail(EHOSTUNREACH, "cannot resolve host '" + host + "': " + gai_strerror(resolved));
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(resolvedList, &freeaddrinfo);

    // Every address is tried (a name may give ::1 first while the server listens on IPv4 only),
    // all within the one time-out the caller gave.
    int lastError = ETIMEDOUT;
    for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
        if (TryAddress(*address, deadline, lastError))
            return;
        if (lastError == ETIMEDOUT)
            break;
    }
    Fail(lastError);
}

bool CWSocket::TryAddress(const addrinfo& address, std::chrono::steady_clock::time_point deadline, int& lastError)
{
    const int type = address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC;
    platform::UniqueFd fd(socket(address.ai_family, type, address.ai_protocol));
    if (!fd.IsOpen()) {
        lastError = errno;
        return false;
    }
    int error = 0;
    if (connect(fd.Get(), address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            if (!WaitFor(fd.Get(), POLLOUT, Remaining(deadline))) {
                error = ETIMEDOUT;
            } else {
                socklen_t length = sizeof error;
                if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
    }
    if (error != 0) {
        lastError = error;
        return false;
    }
    // Mail protocols write a command (or the end of the data) and wait for the reply. Without
    // this, Nagle's algorithm holds the small write back until the server's delayed ACK, up
    // to 40 ms per step; a failure only costs that speed.
    const int one = 1;
    static_cast<void>(setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one));
    m_socket = std::move(fd);
    return true;
}

bool CWSocket::WaitReadable(std::chrono::milliseconds timeout) const { return WaitFor(m_socket.Get(), POLLIN, timeout); }

bool CWSocket::WaitWritable(std::chrono::milliseconds timeout) const { return WaitFor(m_socket.Get(), POLLOUT, timeout); }

void CWSocket::Close() noexcept { m_socket.Reset(); }

void CWSocket::Send(std::string_view bytes, std::chrono::milliseconds timeout)
{
    if (!m_socket.IsOpen())
        Fail(ENOTCONN);
    while (!bytes.empty()) {
        const ssize_t sent = send(m_socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitWritable(timeout))
                Fail(ETIMEDOUT);
            continue;
        }
        Fail(sent < 0 ? errno : EPIPE);
    }
}

ReceiveResult CWSocket::Receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout)
{
    if (!m_socket.IsOpen())
        Fail(ENOTCONN);
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        const ssize_t received = recv(m_socket.Get(), buffer, size, 0);
        if (received > 0)
            return {ReceiveStatus::Data, static_cast<std::size_t>(received)};
        if (received == 0)
            return {ReceiveStatus::Closed, 0};
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            Fail(errno);
        if (!WaitReadable(Remaining(deadline)))
            return {ReceiveStatus::TimedOut, 0};
    }
}

}  // namespace kvEmailFramework
