/*
 * Pure string rules of the directory import: whether a DN places an entry in a wanted
 * organisational unit, how a value is escaped for an LDAP filter, and how the first RDN value is
 * read out of a DN with its escapes undone. For an address look-up, CActiveDirManager runs
 * FirstRdnValue and then EscapeFilterValue to build its cn= filter.
 */
#include "directory/DirectoryEntryRules.h"

#include <array>

#include "platform/Hex.h"

namespace {

// Matched anywhere in the DN as case-sensitive substrings, so "OU=Computers" also leaves out
// "OU=ComputersOld".
constexpr std::array<std::string_view, 4> kExcludedUnits = {"OU=Inaktive", "OU=Computers", "OU=Workstations",
                                                            "OU=Domain Controllers"};

}  // namespace

bool IsImportedEntry(std::string_view name, std::string_view distinguishedName)
{
    // An entry directly below the domain, such as "CN=x,DC=corp", has no "OU=" and is left out.
    if (name.empty() || distinguishedName.find("OU=") == std::string_view::npos)
        return false;
    for (const std::string_view unit : kExcludedUnits)
        if (distinguishedName.find(unit) != std::string_view::npos)
            return false;
    return true;
}

std::string EscapeFilterValue(std::string_view value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '*': escaped += "\\2a"; break;
        case '(': escaped += "\\28"; break;
        case ')': escaped += "\\29"; break;
        case '\\': escaped += "\\5c"; break;
        case '\0': escaped += "\\00"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string FirstRdnValue(std::string_view distinguishedName)
{
    const auto equals = distinguishedName.find('=');
    if (equals == std::string_view::npos)
        return {};
    // RFC 4514: a backslash takes the next character as it is, or two hexadecimal digits as a byte,
    // so "CN=Meyer\, Hans" names "Meyer, Hans" and its comma ends nothing.
    std::string value;
    // A ',' is a stop only when unescaped: an escaped one is consumed by the index steps inside
    // the loop.
    for (size_t i = equals + 1; i < distinguishedName.size() && distinguishedName[i] != ','; ++i) {
        // A lone backslash at the very end is kept as a literal character.
        if (distinguishedName[i] != '\\' || i + 1 == distinguishedName.size()) {
            value += distinguishedName[i];
            continue;
        }
        const int high = platform::HexDigitValue(distinguishedName[i + 1]);
        // Two hex digits make one byte, so "CN=a\2Cb,OU=x" gives "a,b". Otherwise the backslash is
        // dropped and the next character is taken as it is, so "a\,b" gives "a,b".
        const int low = i + 2 < distinguishedName.size() ? platform::HexDigitValue(distinguishedName[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            value += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            value += distinguishedName[++i];
        }
    }
    return value;
}
