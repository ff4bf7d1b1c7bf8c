// The row conventions every settings grid of the console follows, without wx: how a number row
// reads its text, the Yes/No words, how a password is shown, the slider's range and the colours
// of the connection-test row. The wx grids (src/console/ui) use these so that what the user
// sees and what the page stores come from one place. Pure functions and constants; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

// Valid characters of a number row: only digits can be typed.
inline constexpr const char* kNumberRowChars = "1234567890";

// The text of a number row as a decimal number: "" gives 0; anything but digits, and any value
// outside [min, max], gives no value, so the row keeps its previous value instead of
// storing an overflowed or negative number.
std::optional<int> ParseNumberRow(const std::string& text, int min, int max);
std::string FormatNumberRow(int value);

// "Yes"/"No" (German "Ja"/"Nein") of the Yes/No rows.
std::string YesText();
std::string NoText();
std::string YesNoText(bool value);
// The stored value of a Yes/No row: 1 for the Yes text, 0 for anything else.
int YesNoValue(const std::string& text);

// A password as the row shows it: one "*" per character (UTF-8 code point).
std::string MaskPassword(const std::string& password);

// The 1-3 slider of the log level row.
inline constexpr int kSliderMin = 1;
inline constexpr int kSliderMax = 3;
int ClampSlider(int value);

// Colours of the connection-test row's value as RGB (0xRRGGBB): before a test, after a
// successful one, after a failed one.
inline constexpr std::uint32_t kConnectionTestUntested = 0x0000FF;
inline constexpr std::uint32_t kConnectionTestPassed = 0x007F00;
inline constexpr std::uint32_t kConnectionTestFailed = 0xFF0000;

}  // namespace console
