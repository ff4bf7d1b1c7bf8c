#include "util/FormatText.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatText, FormatsTextsOfAnyLengthWhole)
{
    EXPECT_EQ(FormatText("%s:%d: %s", "pop.example.org", 995, "refused"), "pop.example.org:995: refused");
    EXPECT_EQ(FormatText("%s", ""), "");

    const std::string longLine(70000, 'x');
    EXPECT_EQ(FormatText("[%s]", longLine.c_str()), "[" + longLine + "]");
}
