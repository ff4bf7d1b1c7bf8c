// Reading structured MIME header values (RFC 2045): the media type of a Content-Type value
// and a named parameter such as boundary or name. Pure functions on the raw bytes; any thread.
// Neither ever fails: what cannot be read gives the empty text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvSpamScanFramework {

// "type/subtype" (or the disposition type) in lower case, without parameters and blanks.
std::string MediaTypeOf(std::string_view value);

// One parameter of a header value as written: its name trimmed, and its value: a quoted
// string without its quotes and escapes, else the text up to the next ';' or the end, trimmed.
struct MimeParameter {
    std::string name;
    std::string value;
    bool quoted = false;
};

// Every parameter after the value's first ';', in order; blanks around '=' allowed, a ';'
// inside quotes is no separator, an unterminated quote runs to the end. Text between ';'
// without '=' is no parameter.
std::vector<MimeParameter> HeaderParameters(std::string_view value);

// The value of the first parameter `name` (compared without regard to case): a quoted string
// without its quotes and escapes, or the token up to the next ';' or white space. Empty when
// absent.
std::string HeaderParameter(std::string_view value, std::string_view name);

}  // namespace kvSpamScanFramework
