#include "util/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimBlanksAndTabs, Table)
{
    struct Case { std::string text; std::string trimmed; };
    const Case cases[] = {
        {"", ""}, {" \t ", ""}, {"\t a b \t", "a b"}, {"abc", "abc"}, {" x\r\n", "x\r\n"},
    };
    for (Case c : cases) {
        TrimBlanksAndTabs(c.text);
        EXPECT_EQ(c.text, c.trimmed);
    }
}

}  // namespace
