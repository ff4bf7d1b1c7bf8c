/*
 * Table tests of CheckPathComponent. A single plain name, including blanks, non-ASCII letters and
 * an inner dot, is accepted. Empty names, slashes, any double dot, a leading dot and embedded NULs
 * are refused, and every refusal must carry a non-empty message.
 */
#include "platform/PathComponent.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

#include <string>

struct ComponentCase {
    const char* label;
    std::string name;
    bool safe;
};

class PathComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(PathComponentTest, AcceptsOnlyOneHarmlessComponent)
{
    const ComponentCase& c = GetParam();
    const auto result = platform::CheckPathComponent(c.name);
    EXPECT_EQ(result.Ok(), c.safe);
    if (!result.Ok()) {
        EXPECT_FALSE(result.Error().text.empty());
    }
}

// "a..b" is refused although it is no traversal, so any ".." inside a name is refused. The NUL
// case is built with an explicit length of 3.
INSTANTIATE_TEST_SUITE_P(
    Names, PathComponentTest,
    ::testing::Values(
        ComponentCase{"Plain", "Sales", true},
        ComponentCase{"BlanksAndUmlauts", "Vertrieb Süd", true},
        ComponentCase{"InnerDot", "info.example", true},
        ComponentCase{"Empty", "", false},
        ComponentCase{"Slash", "a/b", false},
        ComponentCase{"DotDot", "..", false},
        ComponentCase{"DotDotInside", "a..b", false},
        ComponentCase{"LeadingDot", ".hidden", false},
        ComponentCase{"Nul", std::string("a\0b", 3), false}),
    testsupport::ByLabel());
