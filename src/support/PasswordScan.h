// ScanPasswordValues: the passwords a settings file may hold, found without parsing it, for a
// file the report does not send (one that does not parse, a backup): the mask of the report must
// know them all the same, since the logs may show them. Every name of a password field
// (PasswordFields) is looked for wherever it stands, whatever the quoting around it:
// `Pass="v"`, `Pass='v'`, `Pass=v`, `<pwd>v</pwd>`, a value whose closing quote is missing
// (its first word is taken as well), a CDATA section; a feed link is taken as written, and the
// user names of the layouts' logins beside the passwords (PasswordFields). Entity
// references are read, and each value in every reading of a stored password. UTF-16 files are
// read as such. A value may come more than once; what is not a password only masks more.
// Pure function; any thread.
#pragma once

#include <string_view>

#include "support/PasswordFields.h"

namespace support {

FoundSecrets ScanPasswordValues(std::string_view bytes);

}  // namespace support
