// Turning header texts into lists of bare e-mail addresses: every address of a text, or only
// those of one domain. Pure functions; any thread. Used by the parsed mail and the recipient
// determination of domain accounts.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A list of addresses in the order they were found, each held once (compared without regard
// to case). Whether an address is held is looked up in an index, so a list is built in time
// linear in the text it is built from, however many headers add to it.
class UniqueAddresses {
public:
    UniqueAddresses() = default;
    // A list that starts with `held` (kept as it is, duplicates included).
    explicit UniqueAddresses(std::vector<std::string> held);

    bool Holds(std::string_view address) const;
    // Appends `address` unless the list holds it; true when appended.
    bool Append(std::string address);
    const std::vector<std::string>& List() const { return m_list; }

private:
    std::vector<std::string> m_list;
    std::unordered_set<std::string> m_lowered;
};

// Appends the valid addresses of a text of addresses separated by ',' or ';' (each piece may be
// "Name <address>"; a group "name: a, b;" gives its members) to `list`, skipping those it
// holds already (compared without regard to case). Invalid pieces are passed over.
void ParseAddressList(std::string_view text, UniqueAddresses& list);

// Appends the addresses of `domain` found in a header text to `list`, in lower case and each
// once (through ParseAddressList). An address counts only when its domain is exactly
// `domain` ("x@example.com.test" is no address of example.com); an address ends at white
// space, ',' or ';' on both sides. An empty domain takes every address. Returns 0. Each piece
// of the text is looked at once, however often the domain occurs in it.
int CollectDomainAddresses(std::string_view domain, std::string_view text, UniqueAddresses& list);
