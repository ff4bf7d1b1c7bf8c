// The value of an option row by the position of its text among the row's options: pages store
// the index (a mode, a period) rather than comparing against each text in turn, so a row's
// options and the values they stand for cannot drift apart. Pure function; any thread.
#pragma once

#include <string>
#include <vector>

namespace console {

// The index of `text` in `options` (compared without regard to ASCII case), or `fallback` when
// no option matches (an edited file, a text of the other language).
int OptionIndexOf(const std::vector<std::string>& options, const std::string& text, int fallback);

}  // namespace console
