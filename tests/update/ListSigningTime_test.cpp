// The signing time of an update list: one exact UTC form, anything else refused.
#include "update/ListSigningTime.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

namespace {

struct TimeCase {
    const char* label;
    const char* text;
    long long seconds;  // since 1970; -1: refused
};

class SigningTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SigningTimeTest, ReadsOnlyTheExactUtcForm)
{
    const auto time = update::ParseSigningTime(GetParam().text);
    // A negative expected count marks a text that must be refused; nothing else is checked for it.
    if (GetParam().seconds < 0) {
        EXPECT_FALSE(time.Ok());
        return;
    }
    // On an unexpected refusal, the parser's error text is printed.
    ASSERT_TRUE(time.Ok()) << time.Error().text;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(time.Value().time_since_epoch()).count(),
              GetParam().seconds);
}

// February 29 is accepted only in a leap year (2028 yes, 2027 no). Hour 24, a missing "Z", an
// offset and a sign in the year are all refused.
const TimeCase kTimeCases[] = {
    {"Plain", "2026-12-12T10:00:00Z", 1797069600},
    {"LeapDay", "2028-02-29T23:59:59Z", 1835481599},
    {"NoLeapDay", "2027-02-29T00:00:00Z", -1},
    {"HourOutOfRange", "2026-12-12T24:00:00Z", -1},
    {"LocalTimeWithoutZ", "2026-12-12T10:00:00", -1},
    {"Offset", "2026-12-12T10:00:00+01:00", -1},
    {"SignInYear", "-026-12-12T10:00:00Z", -1},
    {"Empty", "", -1},
};
INSTANTIATE_TEST_SUITE_P(Cases, SigningTimeTest, ::testing::ValuesIn(kTimeCases), testsupport::ByLabel());

}  // namespace
