/*
 * Checks header names against the recipient header table and maps old short configuration keys to
 * full header names; both compare case-insensitively.
 */
#include "config/RecipientHeaders.h"

#include <algorithm>

#include "util/Text.h"

namespace {

struct ShortKey {
    const char* key;
    const char* header;
};

constexpr ShortKey kShortKeys[] = {
    {"xrcptto", "X-RCPT-TO"}, {"xenvto", "X-ENVELOPE-TO"}, {"xrcpt", "X-RECIPIENT"},
    {"xto", "X-TO"},          {"delto", "DELIVERED-TO"},   {"envto", "ENVELOPE-TO"},
    {"xlyris", "X-LYRIS-Message-ID"}, {"xoriginalto", "X-ORIGINAL-TO"},
};

}  // namespace

int IsRecipientHeader(std::string_view name)
{
    // For example "cc" or "Delivered-To" give 1.
    return std::any_of(kRecipientHeaders.begin(), kRecipientHeaders.end(),
                       [&](const char* header) { return util::EqualsNoCase(name, header); })
               ? 1
               : 0;
}

std::string HeaderFromShortKey(std::string_view key)
{
    // Whole-key comparison, not prefix, so "xrcpt" never matches "xrcptto" and table order does
    // not matter.
    for (const ShortKey& entry : kShortKeys)
        if (util::EqualsNoCase(key, entry.key))
            return entry.header;
    return std::string(key);
}
