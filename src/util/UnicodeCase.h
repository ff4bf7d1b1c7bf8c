// Lower-casing of letters of any script (unlike util::ToLower, which changes ASCII letters
// only), for names compared without regard to case where admins may write them in any script,
// such as file types. Pure function on UTF-8 text; any thread.
#pragma once

#include <string>
#include <string_view>

namespace util {

// Each letter of valid UTF-8 text as its lower-case letter, by the system's Unicode case table
// (glibc's C.UTF-8). Text that is not valid UTF-8, or a system without that table, gets ASCII
// letters lower-cased only, so the same text always lower-cases the same way in one process.
std::string ToLowerAnyScript(std::string_view text);

}  // namespace util
