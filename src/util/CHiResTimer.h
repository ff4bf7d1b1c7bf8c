// CHiResTimer: a stopwatch over the monotonic clock for the duration lines of the batch steps,
// the receive and delivery runs and the console ("... finished in %f seconds"). The users call
// Start and Stop around the timed work. A plain value; one thread at a time.
#pragma once

#include <chrono>

class CHiResTimer {
public:
    CHiResTimer() = default;
    virtual ~CHiResTimer() = default;

    void Start() { m_start = std::chrono::steady_clock::now(); }
    void Stop() { m_stop = std::chrono::steady_clock::now(); }
    // Seconds from Start to Stop; negative when stopped before it was started.
    double GetElapsedSeconds() const { return std::chrono::duration<double>(m_stop - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start{};
    std::chrono::steady_clock::time_point m_stop{};
};
