// Which directory servers an import tries, in order: the configured server alone, else the
// domain controllers of the DNS domain ("_ldap._tcp.dc._msdcs.<domain>"), else any LDAP server
// of it ("_ldap._tcp.<domain>"). Pure apart from the SRV lookup it is handed; any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "directory/DirectorySettings.h"
#include "platform/Result.h"

// LDAP URIs ("ldaps://host:636", "ldap://host:389"). A server found by DNS on port 389 is
// reached with StartTLS, on 636 or 3269 over ldaps. Each SRV question waits at most the
// settings' time-out and not past `deadline`. A question that got no answer (or a broken one)
// fails the search when no server was found: "DNS look-up of <name>: <why>"; a domain without
// such servers gives an empty list.
platform::Result<std::vector<std::string>> DirectoryServerUris(
    const DirectorySettings& settings,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// The URI of one configured server text ("ldaps://..." and "ldap://..." stay as they are,
// a bare host or host:port becomes ldaps).
std::string ConfiguredServerUri(const std::string& server);
