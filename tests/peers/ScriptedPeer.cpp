/*
 * Serves one scripted connection on a loopback port that the kernel picks. The constructor binds,
 * listens and starts a thread running Run, which accepts the first client and plays each step in
 * order, stopping at the first failure. Every wait also polls a wake pipe. The destructor writes
 * one byte there and nothing reads it, so the current wait and any later one return at once and
 * the join cannot hang. Lines read are kept under a mutex for the test thread, and the two flags
 * are atomics set by the peer thread.
 */
#include "peers/ScriptedPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace testsupport {

ScriptedPeer::ScriptedPeer(std::vector<Step> script)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose, and getsockname then reads the chosen port back into address.
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(m_wake) != 0)
        throw std::runtime_error("scripted peer: cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, script = std::move(script)]() mutable { Run(std::move(script)); });
}

ScriptedPeer::~ScriptedPeer()
{
    const char wake = 'x';
    [[maybe_unused]] const ssize_t written = write(m_wake[1], &wake, 1);
    m_thread.join();
    // These are closed only after the join, because the thread polls these descriptors until it
    // returns.
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::vector<std::string> ScriptedPeer::ReceivedLines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

// Waits for a line of the client; false when the client closed or the peer is being ended.
bool ScriptedPeer::ReadOneLine(int connection, std::string& pending)
{
    for (;;) {
        // One recv may bring several lines, and whatever follows the first newline stays in
        // pending for the next call.
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, end + 1);
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
            return true;
        }
        // The listener is watched until a second connection is seen; it stays pending.
        const nfds_t watched = m_connectedAgainWhileOpen ? 2 : 3;
        pollfd entries[3] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        // There is no timeout: only data, the wake byte or a new connection ends the wait.
        if (poll(entries, watched, -1) <= 0 || (entries[1].revents & POLLIN) != 0)
            return false;
        // Only the listener fired. The new connection is left unaccepted, and the listener is
        // dropped from the poll, which would otherwise report it again at once.
        if (entries[0].revents == 0) {
            m_connectedAgainWhileOpen = true;
            continue;
        }
        char chunk[4096];
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) {
            m_clientClosed = true;
            return false;
        }
        pending.append(chunk, static_cast<size_t>(got));
    }
}

// Never blocks in send, so ending the peer is not held up by a client that stopped reading.
void ScriptedPeer::Drip(int connection, const Step& step)
{
    for (;;) {
        pollfd entries[2] = {{connection, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(entries, 2, -1) <= 0 || (entries[1].revents & POLLIN) != 0 ||
            (entries[0].revents & (POLLERR | POLLHUP)) != 0)
            return;
        // A full send buffer gives EAGAIN and the loop waits for room. A partial send starts the
        // next round from the first byte again, which is why the bytes may be cut anywhere.
        if (send(connection, step.text.data(), step.text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
            return;
        pollfd wake{m_wake[0], POLLIN, 0};
        if (step.pause.count() > 0 && poll(&wake, 1, static_cast<int>(step.pause.count())) != 0)
            return;
    }
}

// False when a piece could not be sent or the peer is being ended.
bool ScriptedPeer::Trickle(int connection, const Step& step)
{
    // A piece of 0 counts as 1, so offset always advances. For example, 10 bytes in pieces of 4 go
    // out as 4, 4 and 2, with a pause between pieces but none after the last.
    const size_t size = std::max<size_t>(step.piece, 1);
    for (size_t offset = 0; offset < step.text.size(); offset += size) {
        const std::string_view piece = std::string_view(step.text).substr(offset, size);
        if (send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
            return false;
        pollfd wake{m_wake[0], POLLIN, 0};
        if (offset + size < step.text.size() && poll(&wake, 1, static_cast<int>(step.pause.count())) != 0)
            return false;
    }
    return true;
}

void ScriptedPeer::Run(std::vector<Step> script)
{
    pollfd entries[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(entries, 2, -1) <= 0 || (entries[1].revents & POLLIN) != 0)
        return;
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return;
    std::string pending;
    for (const Step& step : script) {
        if (step.kind == Step::Kind::Send) {
            if (send(connection, step.text.data(), step.text.size(), MSG_NOSIGNAL) < 0)
                break;
        } else if (step.kind == Step::Kind::ReadLine) {
            if (!ReadOneLine(connection, pending))
                break;
        } else if (step.kind == Step::Kind::Quote) {
            if (!ReadOneLine(connection, pending))
                break;
            // The line just read is the last one kept.
            const std::string quote = step.text + ReceivedLines().back() + step.after;
            if (send(connection, quote.data(), quote.size(), MSG_NOSIGNAL) < 0)
                break;
        } else if (step.kind == Step::Kind::Pause) {
            pollfd wake{m_wake[0], POLLIN, 0};
            if (poll(&wake, 1, static_cast<int>(step.pause.count())) != 0)
                break;
        } else if (step.kind == Step::Kind::Trickle) {
            if (!Trickle(connection, step))
                break;
        } else if (step.kind == Step::Kind::Drip) {
            Drip(connection, step);
            // Drip runs until the client or the peer ends, and the script stops after it.
            break;
        } else if (step.kind == Step::Kind::Hang) {
            while (ReadOneLine(connection, pending)) {
            }
            break;
        } else {
            // Close, or any other kind, ends the script, and the connection is closed below.
            break;
        }
    }
    close(connection);
}

}  // namespace testsupport
