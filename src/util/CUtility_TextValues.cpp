// Small value helpers of CUtility: the configuration files' boolean texts, hexadecimal numbers,
// case-insensitive list lookup and the wiping of credentials.
#include "util/CUtility.h"

#include "platform/SecureClear.h"
#include "util/Text.h"

int CUtility::TextToBool(std::string_view text)
{
    return util::EqualsNoCase(text, "false") ? 0 : 1;
}

std::string CUtility::BoolToText(int value)
{
    return value != 0 ? "true" : "false";
}

int CUtility::HexToNumber(std::string_view text)
{
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    // Unsigned arithmetic: a long text wraps around instead of overflowing.
    unsigned value = 0;
    for (const char c : util::ToUpper(text)) {
        const size_t digit = kDigits.find(c);
        // A character that is no digit counts -1 in its place, as the Windows program did.
        value = value * 16 + (digit == std::string_view::npos ? -1u : static_cast<unsigned>(digit));
    }
    return static_cast<int>(value);
}

int CUtility::IsInStringArray(std::string_view text, const std::vector<std::string>& array)
{
    for (const std::string& element : array)
        if (util::EqualsNoCase(element, text))
            return 1;
    return 0;
}

void CUtility::WipeString(std::string& text) noexcept
{
    platform::SecureClear(text);
}
