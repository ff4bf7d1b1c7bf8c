/*
 * Scans the options in order and returns the index of the first case-insensitive match, so
 * duplicate texts resolve to the earliest one.
 */
#include "console/model/OptionIndex.h"

#include "util/Text.h"

namespace console {

int OptionIndexOf(const std::vector<std::string>& options, const std::string& text, int fallback)
{
    for (size_t index = 0; index < options.size(); ++index)
        if (util::EqualsNoCase(options[index], text))
            return static_cast<int>(index);
    return fallback;
}

}  // namespace console
