// ILineChannel: the byte channel under the mail protocols. The plain TCP socket, the TLS
// session and the tests' fakes implement it; the protocol classes read lines and literals
// through a reader of their own on top of it, so they never see the transport.
// One channel belongs to one connection on one thread. Every call waits at most the time-out
// it is given.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace kvEmailFramework {

enum class ReceiveStatus {
    Data,      // `size` bytes were received
    Closed,    // the peer ended the connection in order
    TimedOut,  // nothing arrived within the time-out
};

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::TimedOut;
    std::size_t size = 0;
};

// The time left until `deadline`, never below zero (a wait of 0 only looks).
inline std::chrono::milliseconds Remaining(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// The time point `length` from now; a length past what the clock can hold is no deadline in
// practice and gives the latest time point, instead of wrapping to one in the past.
inline std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds length)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (length.count() < 0)
        return now;
    const bool fits = length < std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    return fits ? now + length : Clock::time_point::max();
}

class ILineChannel {
public:
    virtual ~ILineChannel() = default;

    // Sends every byte; each wait for the peer is limited by `timeout`.
    // Throws: CWSocketException (socket error, time-out), CSSLException (TLS failure).
    virtual void Send(std::string_view bytes, std::chrono::milliseconds timeout) = 0;

    // Receives at most `size` bytes, waiting up to `timeout` for the first of them.
    // Throws: CWSocketException (socket error), CSSLException (TLS failure).
    virtual ReceiveResult Receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout) = 0;
};

}  // namespace kvEmailFramework
