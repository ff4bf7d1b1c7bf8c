#include "util/CHiResTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kPause = std::chrono::milliseconds(50);
constexpr double kPauseSeconds = 0.050;

// Seconds since `since` on the clock the timer is meant to read: an upper bound for what it
// measured inside, however long a busy machine oversleeps. A unit mix-up (milliseconds or
// microseconds read as seconds) lands far outside.
double SecondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

TEST(CHiResTimer, MeasuresAKnownPauseInSeconds)
{
    const auto outside = std::chrono::steady_clock::now();
    CHiResTimer timer;
    timer.Start();
    std::this_thread::sleep_for(kPause);
    timer.Stop();
    EXPECT_GE(timer.GetElapsedSeconds(), kPauseSeconds);
    EXPECT_LE(timer.GetElapsedSeconds(), SecondsSince(outside));
}

TEST(CHiResTimer, StoppedBeforeStartedMeasuresThePauseNegative)
{
    const auto outside = std::chrono::steady_clock::now();
    CHiResTimer timer;
    timer.Stop();
    std::this_thread::sleep_for(kPause);
    timer.Start();
    EXPECT_LE(timer.GetElapsedSeconds(), -kPauseSeconds);
    EXPECT_GE(timer.GetElapsedSeconds(), -SecondsSince(outside));
}
