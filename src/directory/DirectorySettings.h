// DirectorySettings: where and how the directory import reaches its directory server. A
// copyable value made by the caller for one import; the password is plain text in memory.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dns.h"
#include "platform/Result.h"

// Host names with ports ("dc1.corp.example:389") of the SRV records of a DNS name such as
// "_ldap._tcp.corp.example", in the order of their priority and weight; empty when none; a
// failure when the question got no answer.
using SrvLookup = std::function<platform::Result<std::vector<std::string>>(const std::string& srvName)>;

struct DirectorySettings {
    // A configured server wins over the DNS search: "ldaps://host:port", "ldap://host:port"
    // (StartTLS) or a bare "host[:port]" (ldaps). Empty: the servers of the DNS domain.
    std::string server;
    // The DNS domain whose servers are searched; empty: the machine's (resolv.conf).
    std::string dnsDomain;
    // The simple bind's user (a DN or "user@domain") and password; used when the machine has
    // no Kerberos ticket or the ticket is refused. Sent only over TLS.
    std::string bindUser;
    std::string bindPassword;
    // Entries per page of the paged search: no page is larger than a server's size limit, so
    // no entry is cut off.
    int pageSize = 500;
    // Every single wait for a server: the DNS questions, the connect, the TLS handshake, the
    // bind, each page of a search.
    std::chrono::seconds timeout{10};
    // Servers are tried one after the other until one is logged in to or this has passed since
    // the import began (its DNS questions included); no wait before the search runs past it. A
    // server that refuses at once costs only its line.
    std::chrono::seconds connectTime{30};
    // A server that never stops offering pages holds the console no longer than this: once
    // logged in, the import (reading the naming context, its search and the address look-ups)
    // ends after `searchTime`, a search after `maxPages` pages (at 500 entries a page far more
    // than any directory of its users holds).
    std::chrono::seconds searchTime{300};
    int maxPages = 10000;
    // Where SRV records come from; empty: the DNS question, to `nameServer` when set, else to
    // the system's name servers.
    SrvLookup lookupSrv;
    std::optional<platform::NameServer> nameServer;
    // Told to the user and the admin log when the import runs (the time-out used in place of a
    // configured one that was out of range); empty: nothing to tell.
    std::string notice;
};
