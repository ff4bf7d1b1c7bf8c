#include "util/CHiResTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kPause = std::chrono::milliseconds(50);
constexpr double kPauseSeconds = 0.050;
// A loaded test machine may oversleep, never by this much; a unit mix-up (milliseconds or
// microseconds read as seconds) lands far outside.
constexpr double kUpperBoundSeconds = 5.0;

}  // namespace

TEST(CHiResTimer, MeasuresAKnownPauseInSeconds)
{
    CHiResTimer timer;
    timer.Start();
    std::this_thread::sleep_for(kPause);
    timer.Stop();
    EXPECT_GE(timer.GetElapsedSeconds(), kPauseSeconds);
    EXPECT_LT(timer.GetElapsedSeconds(), kUpperBoundSeconds);
}

TEST(CHiResTimer, StoppedBeforeStartedMeasuresThePauseNegative)
{
    CHiResTimer timer;
    timer.Stop();
    std::this_thread::sleep_for(kPause);
    timer.Start();
    EXPECT_LE(timer.GetElapsedSeconds(), -kPauseSeconds);
    EXPECT_GT(timer.GetElapsedSeconds(), -kUpperBoundSeconds);
}
