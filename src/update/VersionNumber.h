// Version texts such as "10.0.1.5" compared number by number: blanks are ignored, a missing
// number counts as 0 ("10.0" equals "10.0.0.0"), leading zeros do not count, and a part that
// is not a number compares as text without regard to ASCII case. "10.0.1.5" and "10.0.15"
// are different versions. Pure function; any thread.
#pragma once

#include <string_view>

namespace update {

// Negative when a is older than b, 0 when equal, positive when newer.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace update
