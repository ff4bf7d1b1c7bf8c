// The clock through which all code reads the current time, so tests can fix it.
// SystemClock is stateless and thread-safe; FixedClock is for tests and one thread.
// Time texts of the system are local time: LocalTime/MakeLocalTime/FormatLocalTime convert.
// A time point counts nanoseconds and so holds the years 1677 to 2262: a calendar moment
// outside them becomes TimePoint::min() or TimePoint::max() (the end of time it lies beyond).
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace platform {

using TimePoint = std::chrono::system_clock::time_point;

class IClock {
public:
    virtual ~IClock() = default;
    virtual TimePoint Now() const = 0;
};

class SystemClock final : public IClock {
public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

class FixedClock final : public IClock {
public:
    explicit FixedClock(TimePoint now) : m_now(now) {}
    TimePoint Now() const override { return m_now; }
    void Set(TimePoint now) { m_now = now; }
    void Advance(std::chrono::seconds by) { m_now += by; }

private:
    TimePoint m_now;
};

// The process-wide system clock, for code that is handed no other.
const IClock& DefaultClock();

std::tm LocalTime(TimePoint when);
// Local calendar time to a time point; fields out of range are normalised (31 Feb -> 3 Mar).
TimePoint MakeLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// strftime on the local time of `when`.
std::string FormatLocalTime(TimePoint when, const char* format);
// Adds whole calendar days in local time, keeping the wall-clock time across DST changes;
// beyond the end of time the result is that end.
TimePoint AddLocalDays(TimePoint when, int days);

}  // namespace platform
