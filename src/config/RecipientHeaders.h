// The header fields that can name the recipients of a mail, and the short keys that old
// configuration files use for some of them. Pure functions over constant tables; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The recipient headers in the order the default header list holds them.
inline constexpr std::array<const char*, 12> kRecipientHeaders = {
    "TO",          "CC",          "BCC",      "X-RCPT-TO", "X-ENVELOPE-TO",      "X-RECIPIENT",
    "X-TO",        "DELIVERED-TO", "ENVELOPE-TO", "RECEIVED", "X-LYRIS-Message-ID", "X-ORIGINAL-TO",
};

// 1 when the name is one of kRecipientHeaders, compared without regard to case; else 0.
int IsRecipientHeader(std::string_view name);

// The header name a short key of an old configuration file stands for ("xto" -> "X-TO"),
// compared without regard to case; any other text comes back unchanged.
std::string HeaderFromShortKey(std::string_view key);
