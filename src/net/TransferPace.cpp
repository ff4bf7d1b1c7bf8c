#include "net/TransferPace.h"

namespace net {

namespace {

// Samples are kept this far apart at least: the window's start is known to within a
// thirty-second of it, however often the transfer reports.
constexpr int kSamplesPerWindow = 32;

}  // namespace

TransferPace::TransferPace(HttpMinimumRate rate, Clock::time_point start) : m_rate(rate)
{
    m_samples.push_back({start, 0});
}

bool TransferPace::TooSlow(Clock::time_point now, std::uint64_t bytes)
{
    if (m_rate.bytesPerSecond == 0 || m_rate.window <= std::chrono::milliseconds::zero())
        return false;
    if (now - m_samples.back().at >= m_rate.window / kSamplesPerWindow)
        m_samples.push_back({now, bytes});
    // The window starts at the newest sample that is at least one window old; older ones are
    // of no more use.
    const Clock::time_point windowStart = now - m_rate.window;
    while (m_samples.size() > 1 && m_samples[1].at <= windowStart)
        m_samples.pop_front();
    const Sample& first = m_samples.front();
    if (first.at > windowStart)
        return false;
    const std::uint64_t came = bytes >= first.bytes ? bytes - first.bytes : 0;
    const auto windowMs = static_cast<std::uint64_t>(m_rate.window.count());
    return came * 1000 < m_rate.bytesPerSecond * windowMs;
}

}  // namespace net
