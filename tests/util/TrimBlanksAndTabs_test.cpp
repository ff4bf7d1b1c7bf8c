#include "util/Text.h"

#include <gtest/gtest.h>

namespace {

// Both trims of the one family: TrimBlanksAndTabs keeps CR and LF, util::Trim strips them too.
TEST(Trim, Table)
{
    struct Case {
        std::string text;
        std::string blanksAndTabsTrimmed;
        std::string trimmed;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"\t a b \t", "a b", "a b"},
        {"abc", "abc", "abc"},
        {" x\r\n", "x\r\n", "x"},
        {"\r\n x \t", "\r\n x", "x"},
        {"\n", "\n", ""},
    };
    for (Case c : cases) {
        EXPECT_EQ(util::Trim(c.text), c.trimmed) << '"' << c.text << '"';
        TrimBlanksAndTabs(c.text);
        EXPECT_EQ(c.text, c.blanksAndTabsTrimmed);
    }
}

}  // namespace
