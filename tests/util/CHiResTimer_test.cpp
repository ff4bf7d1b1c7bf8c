#include "util/CHiResTimer.h"

#include <gtest/gtest.h>

TEST(CHiResTimer, MeasuresFromStartToStop)
{
    CHiResTimer timer;
    timer.Start();
    timer.Stop();
    EXPECT_GE(timer.GetElapsedSeconds(), 0.0);
}

TEST(CHiResTimer, StoppedBeforeStartedMeasuresNegativeTime)
{
    CHiResTimer timer;
    timer.Stop();
    timer.Start();
    EXPECT_LE(timer.GetElapsedSeconds(), 0.0);
}
