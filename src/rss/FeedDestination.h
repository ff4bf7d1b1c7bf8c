// ReadDestination: the one mail address a feed's Destination names, which is what the item
// mails go to (RCPT TO), what is looked up among the accounts and what routes them. Its
// comments (parenthesised, nested, wherever they stand outside a quoted string) are removed
// first; what is left is an address ("news@corp.example") or an address in angle brackets with
// an optional display name, quoted or not ("News <news@corp.example>", "\"Doe, John\" <j@x>"),
// white space around it aside. Without a display name, the comments' text is the name
// ("news@corp.example (News)"). One that gives no address of the form local-part@domain, or an
// address holding ',', ';' or a blank (a list of addresses, which a feed does not take) or a
// character no address in an SMTP command may hold, is refused with the reason. Pure function;
// any thread.
#pragma once

#include <string_view>

#include "mime/CSMTPAddress.h"
#include "platform/Result.h"

namespace kvRSSFramework {

// The address with its display name (empty when there is none), or why there is none.
platform::Result<CSMTPAddress> ReadDestination(std::string_view destination);

}  // namespace kvRSSFramework
