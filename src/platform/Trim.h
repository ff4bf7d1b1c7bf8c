// The one trimming implementation: `text` without the characters of `chars` at both ends.
// The named trims (util::Trim, TrimBlanksAndTabs) are thin names over it. Pure; any thread.
#pragma once

#include <string_view>

namespace platform {

inline std::string_view TrimChars(std::string_view text, std::string_view chars)
{
    const size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

}  // namespace platform
