// TransferPace: judges whether a transfer still moves. It is told, now and then, how many bytes
// have come in all, and answers whether fewer than the minimum rate came on average over the
// last window. A transfer younger than one window is never too slow: the time before the first
// byte counts, so a server that never starts sending is cut once the window has passed.
// A plain value that keeps a bounded number of samples; one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace net {

// A lower bound on the pace of a transfer: fewer than `bytesPerSecond` on average over the
// last `window` ends it. A zero rate or window bounds nothing.
struct HttpMinimumRate {
    std::uint64_t bytesPerSecond = 0;
    std::chrono::milliseconds window{0};
};

class TransferPace {
public:
    using Clock = std::chrono::steady_clock;

    TransferPace(HttpMinimumRate rate, Clock::time_point start);

    // `bytes` had come in all by `now` (times in order); true where fewer than the rate came
    // over the window that ends now.
    bool TooSlow(Clock::time_point now, std::uint64_t bytes);

private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t bytes;
    };

    HttpMinimumRate m_rate;
    std::deque<Sample> m_samples;
};

}  // namespace net
