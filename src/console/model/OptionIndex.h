// OptionIndex: the value of an option row (a mode chosen from a fixed list of texts) is its
// position in that list. Texts compare without regard to case, so a row filled in one language
// and read in another still maps; a text that is none of the options gives the fallback, which
// a page chooses as its least destructive mode. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

int OptionIndex(const std::vector<std::string>& options, std::string_view text, int fallback);

}  // namespace console
