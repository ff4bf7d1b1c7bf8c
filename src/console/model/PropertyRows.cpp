/*
 * Converts property-grid row texts to values and back: number rows within a range, yes/no rows
 * through the string table's words, masked passwords, and slider values clamped to their range.
 */
#include "console/model/PropertyRows.h"

#include <algorithm>
#include <charconv>

#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

std::optional<int> ParseNumberRow(const std::string& text, int min, int max)
{
    // An empty row reads as 0 only when 0 lies in the range: min 0, max 5 gives 0, while min 1
    // gives no value.
    if (text.empty())
        return min <= 0 && 0 <= max ? std::optional<int>(0) : std::nullopt;
    // from_chars would accept a leading '-'; the row allows digits only.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow past int and values outside min..max both give no value; "007" with max 10 reads as
    // 7.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

std::string FormatNumberRow(int value)
{
    return std::to_string(value);
}

std::string YesText()
{
    return platform::LoadString(string_id::kYes);
}

std::string NoText()
{
    return platform::LoadString(string_id::kNo);
}

std::string YesNoText(bool value)
{
    return value ? YesText() : NoText();
}

int YesNoValue(const std::string& text)
{
    // Any text other than the loaded Yes word, including the other language's Yes, counts as 0.
    return text == YesText() ? 1 : 0;
}

std::string MaskPassword(const std::string& password)
{
    // Continuation bytes of UTF-8 (10xxxxxx) belong to the character before them.
    const auto characters = std::count_if(password.begin(), password.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return std::string(static_cast<std::size_t>(characters), '*');
}

int ClampSlider(int value)
{
    return std::clamp(value, kSliderMin, kSliderMax);
}

}  // namespace console
