// The bare file name of a name that came from outside (a header parameter, an attachment name):
// safe as one component of a path. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace util {

// Only the text after the last '/' or '\', every NUL and control character replaced by '_',
// every ".." replaced by '_', leading dots and blanks removed. Empty when nothing is left.
std::string BareFileName(std::string_view name);

}  // namespace util
