// ImportedADUsers: one user found by the directory import, a copyable value. The caller owns
// the list the import fills.
#pragma once

#include <string>

struct ImportedADUsers {
    std::string mail;  // one address, or several joined by ';' when the address check takes them
    std::string name;  // the directory's "name" attribute
};
