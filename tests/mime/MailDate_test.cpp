/*
 * Tests ParseMailDate through FormatDateText on several date layouts, with and without a weekday
 * or seconds. The result is "year-month-day hour:minute:second" without zero padding, and the zone
 * doesn't shift the time. A two-digit year 07 becomes 2007. An unknown month gives 0, text that is
 * too short, empty or garbage gives all zeros, and when the tokens run out, the values read so far
 * are kept.
 */
#include "mime/MailDate.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

namespace {

struct DateCase {
    const char* label;
    const char* value;
    const char* text;
};

class MailDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(MailDateTest, GivesTheDateText)
{
    EXPECT_EQ(kvSpamScanFramework::FormatDateText(kvSpamScanFramework::ParseMailDate(GetParam().value)),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MailDateTest,
    ::testing::Values(
        DateCase{"Rfc5322", "Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-6 8:49:37"},
        DateCase{"Rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-6 8:49:37"},
        DateCase{"Asctime", "Sun Nov  6 08:49:37 1994", "1994-11-6 8:49:37"},
        // Fault guarded: a date without weekday used to come out shifted.
        DateCase{"DateWithoutWeekdayIsNotShifted", "6 Nov 1994 08:49:37 +0100", "1994-11-6 8:49:37"},
        DateCase{"WithoutWeekdayAndSeconds", "06 Nov 2023 18:05 -0500", "2023-11-6 18:5:0"},
        DateCase{"TwoDigitYear", "Mon, 1 Jan 07 00:00:01 +0000", "2007-1-1 0:0:1"},
        DateCase{"LowerCaseNames", "mon, 02 feb 2009 10:11:12 +0100", "2009-2-2 10:11:12"},
        DateCase{"UnknownMonth", "Mon, 02 Foo 2009 10:11:12", "2009-0-2 10:11:12"},
        DateCase{"TooShort", "1994", "0-0-0 0:0:0"},
        DateCase{"Missing", "", "0-0-0 0:0:0"},
        DateCase{"Garbage", "::::----,,,, 99999999999999999999", "0-0-0 0:0:0"},
        DateCase{"TokensRunOut", "Tue, 03 Mar", "0-3-3 0:0:0"}),
    testsupport::ByLabel());

}  // namespace
