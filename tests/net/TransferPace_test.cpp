// The pace of a transfer judged over its last window, with the times given: a transfer that
// stalls or trickles below the rate is too slow once a window has passed, one that moves is
// not, however its bytes are spread.
#include "net/TransferPace.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using net::HttpMinimumRate;
using net::TransferPace;
using std::chrono::milliseconds;

// 1000 bytes a second over the last 10 s.
constexpr HttpMinimumRate kRate{1000, std::chrono::seconds(10)};

struct Report {
    int atMs;
    std::uint64_t bytes;  // in all by then
};

// Every report up to the last one is asked; the answer to the last one is the case's.
bool TooSlowAtTheEnd(HttpMinimumRate rate, const std::vector<Report>& reports)
{
    const TransferPace::Clock::time_point start{};
    TransferPace pace(rate, start);
    bool tooSlow = false;
    for (const Report& report : reports) {
        EXPECT_FALSE(tooSlow) << "cut before the last report";
        tooSlow = pace.TooSlow(start + milliseconds(report.atMs), report.bytes);
    }
    return tooSlow;
}

// A report once a second for `seconds`, `perSecond` bytes coming each second.
std::vector<Report> Steady(int seconds, std::uint64_t perSecond)
{
    std::vector<Report> reports;
    for (int s = 1; s <= seconds; ++s)
        reports.push_back({s * 1000, perSecond * static_cast<std::uint64_t>(s)});
    return reports;
}

TEST(TransferPace, CutsWhatFellBelowTheRateOverTheLastWindowOnly)
{
    std::vector<Report> burstThenSilence = {{1000, 50000}};
    for (int s = 2; s <= 11; ++s)
        burstThenSilence.push_back({s * 1000, 50000});
    std::vector<Report> slowStartThenMoving = Steady(5, 10);
    for (int s = 6; s <= 40; ++s)
        slowStartThenMoving.push_back({s * 1000, 50 + 3000ULL * static_cast<std::uint64_t>(s - 5)});
    const struct {
        const char* label;
        std::vector<Report> reports;
        bool tooSlow;
    } cases[] = {
        {"nothing yet, younger than a window", {{9900, 0}}, false},
        {"nothing after a whole window", {{10000, 0}}, true},
        {"moving steadily for many windows", Steady(60, 5000), false},
        {"exactly the rate", Steady(30, 1000), false},
        {"trickling just below the rate", Steady(10, 999), true},
        {"a burst, then silence for a window", burstThenSilence, true},
        {"slow for less than a window, then moving", slowStartThenMoving, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TooSlowAtTheEnd(kRate, c.reports), c.tooSlow) << c.label;
}

TEST(TransferPace, AZeroRateOrWindowBoundsNothing)
{
    for (const HttpMinimumRate rate : {HttpMinimumRate{0, std::chrono::seconds(10)}, HttpMinimumRate{1000, milliseconds(0)}})
        EXPECT_FALSE(TooSlowAtTheEnd(rate, {{3600000, 0}}));
}

}  // namespace
