// Which directory servers an import tries, in order: the configured server alone, else the
// domain controllers of the DNS domain ("_ldap._tcp.dc._msdcs.<domain>"), else any LDAP server
// of it ("_ldap._tcp.<domain>"). Pure apart from the SRV lookup it is handed; any thread.
#pragma once

#include <string>
#include <vector>

#include "directory/DirectorySettings.h"

// LDAP URIs ("ldaps://host:636", "ldap://host:389"). A server found by DNS on port 389 is
// reached with StartTLS, on 636 or 3269 over ldaps.
std::vector<std::string> DirectoryServerUris(const DirectorySettings& settings);

// The URI of one configured server text ("ldaps://..." and "ldap://..." stay as they are,
// a bare host or host:port becomes ldaps).
std::string ConfiguredServerUri(const std::string& server);

// The SRV lookup of the system resolver (ldap_domain2hostlist).
std::vector<std::string> SystemSrvLookup(const std::string& srvName);
