// Reading structured MIME header values (RFC 2045): the media type of a Content-Type value
// and a named parameter such as boundary or name. Pure functions on the raw bytes; any thread.
// Neither ever fails: what cannot be read gives the empty text.
#pragma once

#include <string>
#include <string_view>

namespace kvSpamScanFramework {

// "type/subtype" (or the disposition type) in lower case, without parameters and blanks.
std::string MediaTypeOf(std::string_view value);

// The value of parameter `name` (compared without regard to case): a quoted string without
// its quotes and escapes, or the token up to the next ';' or white space. Empty when absent.
std::string HeaderParameter(std::string_view value, std::string_view name);

}  // namespace kvSpamScanFramework
