// The settings grids' rows without a display: number rows, Yes/No words, the masked password
// row and the check-box row's clicks and keys.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "console/model/CCheckBoxRow.h"
#include "console/model/CFormViewEx.h"
#include "console/model/CPasswordRow.h"
#include "console/model/PropertyRows.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

// One case for ParseNumberRow: the text is checked against the inclusive range min to max, and
// value is the expected result, with no value where the text is refused.
struct NumberCase {
    const char* label;
    const char* text;
    int min;
    int max;
    std::optional<int> value;
};

class NumberRowTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRowTest, DigitsInRangeOrNothing)
{
    const NumberCase& c = GetParam();
    // Empty text reads as 0 only when 0 lies in the range. Against 1 to 65535 it gives no value,
    // as in "EmptyPortIsNoPort".
    EXPECT_EQ(ParseNumberRow(c.text, c.min, c.max), c.value);
}

// With the upper bound at the int maximum, only overflow limits the result: "2147483647" is
// accepted, while "2147483648" and the eleven-digit text give no value rather than a wrapped
// number.
constexpr int kIntMax = std::numeric_limits<int>::max();

// Only plain digits are accepted, so a minus, a plus or a leading space refuses the text. Leading
// zeros are fine ("007" gives 7), and both range ends count as inside: for ports, 0 and 65536 are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberRowTest,
    ::testing::Values(NumberCase{"EmptyIsZero", "", 0, kIntMax, 0}, NumberCase{"Zero", "0", 0, kIntMax, 0},
                      NumberCase{"Port110", "110", 1, 65535, 110},
                      NumberCase{"LeadingZeros", "007", 0, kIntMax, 7},
                      NumberCase{"LongInputOverflowsNot", "99999999999", 0, kIntMax, std::nullopt},
                      NumberCase{"IntMax", "2147483647", 0, kIntMax, kIntMax},
                      NumberCase{"OnePastIntMax", "2147483648", 0, kIntMax, std::nullopt},
                      NumberCase{"SignRefused", "-5", 0, kIntMax, std::nullopt},
                      NumberCase{"PlusRefused", "+5", 0, kIntMax, std::nullopt},
                      NumberCase{"SpaceRefused", " 5", 0, kIntMax, std::nullopt},
                      NumberCase{"PortAboveRange", "65536", 1, 65535, std::nullopt},
                      NumberCase{"PortZero", "0", 1, 65535, std::nullopt},
                      NumberCase{"EmptyPortIsNoPort", "", 1, 65535, std::nullopt}),
    testsupport::ByLabel());

// Both "No" and empty text give 0, so an unset row stores No.
TEST(YesNoRowTest, WordsAndStoredValues)
{
    EXPECT_EQ(YesNoText(true), "Yes");
    EXPECT_EQ(YesNoText(false), "No");
    EXPECT_EQ(YesNoValue("Yes"), 1);
    EXPECT_EQ(YesNoValue("No"), 0);
    EXPECT_EQ(YesNoValue(""), 0);
    EXPECT_EQ(FormatNumberRow(110), "110");
}

// One edit of the password row: the stored password, the editor's successive texts, the password
// after EndEdit, and whether EndEdit reports a change.
struct PasswordCase {
    const char* label;
    const char* stored;
    std::vector<const char*> typed;  // the editor's texts one after another; empty: no typing
    const char* result;
    bool changed;
};

class PasswordRowTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordRowTest, EditKeepsOrReplaces)
{
    const PasswordCase& c = GetParam();
    CPasswordRow row(c.stored);
    // Because the editor starts empty, an edit with no typing must keep the stored password rather
    // than store the empty text.
    EXPECT_EQ(row.BeginEdit(), "");  // the whole password is typed anew
    for (const char* text : c.typed)
        row.Typed(text);
    // Only the last typed text counts: "n", "ne", "new" gives "new". Typing exactly the stored
    // text is no change, while typing and then clearing empties the password and is a change.
    EXPECT_EQ(row.EndEdit(), c.changed);
    EXPECT_EQ(row.Password(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PasswordRowTest,
    ::testing::Values(PasswordCase{"ClickedAndLeftKeepsPassword", "secret", {}, "secret", false},
                      PasswordCase{"TypedReplaces", "secret", {"n", "ne", "new"}, "new", true},
                      PasswordCase{"TypedAndClearedEmpties", "secret", {"x", ""}, "", true},
                      PasswordCase{"SameTextIsNoChange", "secret", {"secret"}, "secret", false},
                      PasswordCase{"FirstPassword", "", {"pw"}, "pw", true}),
    testsupport::ByLabel());

// Stars are counted per character, not per byte: "grüß" is four characters, so it shows four
// stars.
TEST(PasswordRowTest, MaskedOneStarPerCharacter)
{
    EXPECT_EQ(CPasswordRow("abcde").Display(), "*****");
    EXPECT_EQ(CPasswordRow("").Display(), "");
    EXPECT_EQ(CPasswordRow("grüß").Display(), "****");
}

// Typed before BeginEdit is dropped, so the stored password stays and EndEdit reports nothing
// changed.
TEST(PasswordRowTest, TypingOutsideAnEditIsIgnored)
{
    CPasswordRow row("secret");
    row.Typed("other");
    EXPECT_FALSE(row.EndEdit());
    EXPECT_EQ(row.Password(), "secret");
}

// A sequence of actions on a check-box row and how many toggles it gives.
enum class Action { ClickBox, ClickText, DoubleClickBox, DoubleClickText, Space, Letter };

// A run of gestures on a row that starts unchecked, and the number of times the toggle callback
// must fire.
struct CheckBoxCase {
    const char* label;
    bool enabled;
    std::vector<Action> actions;
    int toggles;
};

class CheckBoxRowTest : public ::testing::TestWithParam<CheckBoxCase> {};

TEST_P(CheckBoxRowTest, TogglesOncePerGesture)
{
    const CheckBoxCase& c = GetParam();
    int toggles = 0;
    CCheckBoxRow row("X-Spam", false, [&](const CCheckBoxRow&) { ++toggles; });
    row.SetEnabled(c.enabled);
    for (Action action : c.actions) {
        switch (action) {
        case Action::ClickBox: row.ClickName(true); break;
        case Action::ClickText: row.ClickName(false); break;
        case Action::DoubleClickBox: row.DoubleClick(true); break;
        case Action::DoubleClickText: row.DoubleClick(false); break;
        // PushChar reports both the space and a letter as taken, though only the space toggles.
        case Action::Space: EXPECT_TRUE(row.PushChar(U' ')); break;
        case Action::Letter: EXPECT_TRUE(row.PushChar(U'a')); break;
        }
    }
    EXPECT_EQ(toggles, c.toggles);
    // From unchecked, an odd count leaves the row checked, for example one toggle.
    EXPECT_EQ(row.IsChecked(), c.toggles % 2 == 1);
    EXPECT_EQ(row.Text(), "X-Spam");
}

// A double click arrives after its single click. On the box the click has already toggled and the
// double click adds nothing; on the text the click does nothing and the double click toggles. Each
// gesture thus toggles once, and a disabled row ignores the click.
INSTANTIATE_TEST_SUITE_P(
    Gestures, CheckBoxRowTest,
    ::testing::Values(CheckBoxCase{"ClickOnBox", true, {Action::ClickBox}, 1},
                      CheckBoxCase{"DoubleClickOnBoxTogglesOnce", true, {Action::ClickBox, Action::DoubleClickBox}, 1},
                      CheckBoxCase{"ClickBesideBox", true, {Action::ClickText}, 0},
                      CheckBoxCase{"DoubleClickOnText", true, {Action::ClickText, Action::DoubleClickText}, 1},
                      CheckBoxCase{"SpaceKey", true, {Action::Space}, 1},
                      CheckBoxCase{"LettersDoNothing", true, {Action::Letter, Action::Letter}, 0},
                      CheckBoxCase{"DisabledBoxClick", false, {Action::ClickBox}, 0}),
    testsupport::ByLabel());

// The fault: a toggle used to reach nobody, so the configuration stayed unmodified and the
// change was lost at closing.
TEST(CheckBoxRowTest, ToggleMarksConfigurationModified)
{
    consoletest::PageFixture fixture;
    CNamedPage page(fixture.config);
    page.InitialUpdate();
    // Cleared after InitialUpdate so the check sees only what the toggle does.
    fixture.config.m_bModified = 0;
    // The callback hands the row's text to the page's OnPropertyChanged, which is what sets
    // m_bModified. The row starts checked, so the space leaves it unchecked.
    CCheckBoxRow row("X-Spam", true, [&](const CCheckBoxRow& r) { page.OnPropertyChanged(r.Text()); });
    row.PushChar(U' ');
    EXPECT_FALSE(row.IsChecked());
    EXPECT_EQ(fixture.config.m_bModified, 1);
}

// Values are held to 1 to 3: 0 becomes 1, 4 becomes 3, and 2 stays.
TEST(SliderRowTest, OffersOneToThree)
{
    EXPECT_EQ(ClampSlider(0), 1);
    EXPECT_EQ(ClampSlider(2), 2);
    EXPECT_EQ(ClampSlider(4), 3);
}

}  // namespace
