// MaskSettingsFile: a settings file as a support report carries it. The file is parsed first;
// one that is not well-formed XML is refused, as its quoting cannot be trusted to tell values
// from names. Then every password field (PasswordFields) has its value replaced by "***" in
// the file's own bytes: the quoting, the line ends, the comments, the declaration and the
// encoding (UTF-8, Windows-1252 bytes, UTF-16 in either byte order, with or without its
// byte-order mark) stay as they are, and an element's blanks around its value too. The
// passwords the fields hold (each in every reading of its stored value) and the feed links come
// back with it, for the value mask of the whole report.
// Pure function; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "support/PasswordFields.h"

namespace support {

struct MaskedSettingsFile {
    std::string bytes;
    FoundSecrets secrets;
};

// A file that does not parse is a Permanent failure whose text is the parser's message with
// its line and column.
[[nodiscard]] platform::Result<MaskedSettingsFile> MaskSettingsFile(std::string_view bytes);

}  // namespace support
