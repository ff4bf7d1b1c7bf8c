// Turning header texts into lists of bare e-mail addresses: every address of a text, or only
// those of one domain. Pure functions; any thread. Used by the parsed mail and the recipient
// determination of domain accounts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the valid addresses of a text of addresses separated by ',' or ';' (each piece may be
// "Name <address>"; a group "name: a, b;" gives its members) to `list`, skipping those it
// holds already (compared without regard to case). Invalid pieces are passed over.
void ParseAddressList(std::string_view text, std::vector<std::string>& list);

// Appends the addresses of `domain` found in a header text to `list`, in lower case and each
// once (through ParseAddressList). An address counts only when its domain is exactly
// `domain` ("x@example.com.test" is no address of example.com); an address ends at white
// space, ',' or ';' on both sides. An empty domain takes every address. Returns 0.
int CollectDomainAddresses(std::string_view domain, std::string_view text, std::vector<std::string>& list);
