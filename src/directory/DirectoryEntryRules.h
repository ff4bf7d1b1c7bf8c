// The rules of the directory import that need no server: which entries are kept, how a value
// from the directory goes into another search's filter. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

// Kept: a name that is not empty and a distinguished name inside an organisational unit
// ("OU=") but in none of the excluded units anywhere in its path. The tests are
// case-sensitive substring tests, as the directory spells its DNs ("OU=" in upper case).
bool IsImportedEntry(std::string_view name, std::string_view distinguishedName);

// The value as an LDAP filter assertion value (RFC 4515): '*', '(', ')', '\' and NUL become
// "\2a", "\28", "\29", "\5c" and "\00", so a directory value never changes a filter's meaning.
std::string EscapeFilterValue(std::string_view value);

// The value of the first relative name of a DN: the text between its first '=' and the first
// ',' after it (the whole rest without a ','); empty without '='.
std::string FirstRdnValue(std::string_view distinguishedName);
