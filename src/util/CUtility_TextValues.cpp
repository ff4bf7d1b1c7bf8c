// Small value helpers of CUtility: the configuration files' boolean texts, hexadecimal numbers,
// case-insensitive list lookup and the wiping of credentials.
#include "util/CUtility.h"

#include "platform/Hex.h"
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
    // Unsigned arithmetic: a long text wraps around instead of overflowing. A character that
    // is no digit counts -1 in its place, as the Windows program did.
    unsigned value = 0;
    for (const char c : text)
        value = value * 16 + static_cast<unsigned>(platform::HexDigitValue(c));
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
