#include "console/model/OptionIndex.h"

#include "util/Text.h"

namespace console {

int OptionIndex(const std::vector<std::string>& options, std::string_view text, int fallback)
{
    for (std::size_t index = 0; index < options.size(); ++index)
        if (util::EqualsNoCase(options[index], text))
            return static_cast<int>(index);
    return fallback;
}

}  // namespace console
