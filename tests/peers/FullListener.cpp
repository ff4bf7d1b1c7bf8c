/*
 * Fills the accept queue of a loopback listener that never accepts, so later connects to its port
 * go unanswered.
 */
#include "peers/FullListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace testsupport {

FullListener::FullListener() : m_listener(socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0, so bind takes a free port, which getsockname then reads back.
    bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener.Get(), 0);
    getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // A backlog of 0 still takes one connection; the fillers take up what the queue holds.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so connect returns at once instead of waiting on the queue; each filler is
        // kept open so its place stays taken.
        platform::UniqueFd filler(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(filler.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_fillers.push_back(std::move(filler));
    }
}

}  // namespace testsupport
