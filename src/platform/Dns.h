// DNS questions the program asks for itself: the mail exchangers of a domain and the servers
// of a service (libresolv), and the local DNS domain from the resolver configuration. LookupMx
// and LookupSrv use a resolver state of their own for every call, so any thread may call
// them; each waits at most about the time-out it is given and logs nothing: failures come
// back as values (Temporary for trouble on the way, Permanent when the domain does not exist
// or the answer is malformed).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace platform {

struct MxRecord {
    unsigned short preference = 0;
    std::string host;
};

// A name server given by the caller in place of those of the resolver configuration
// (tests point it at a scripted server on 127.0.0.1). IPv4 only.
struct NameServer {
    std::string address;
    int port = 53;
};

struct DnsOptions {
    std::optional<NameServer> server;
    // Whole seconds, at least one; one retry is made within it when it is 3 s or longer.
    std::chrono::milliseconds timeout{60000};
};

// One SRV record: where a service is offered (RFC 2782).
struct SrvRecord {
    unsigned short priority = 0;
    unsigned short weight = 0;
    unsigned short port = 0;
    std::string host;
};

// The resolver's code for a failed question (h_errno: HOST_NOT_FOUND, TRY_AGAIN, NO_RECOVERY),
// or 0; what the Windows program logged as the "last error".
struct MxLookupStatus {
    int resolverError = 0;
};

// The mail exchangers of `domain`, ordered by preference (most preferred first; equal
// preferences keep the server's order). A domain that exists but has no MX record gives an
// empty list; a domain that does not exist (NXDOMAIN) is a Permanent failure.
[[nodiscard]] Result<std::vector<MxRecord>> LookupMx(std::string_view domain, const DnsOptions& options = {},
                                                     MxLookupStatus* status = nullptr);

// The MX records of the answer section of a DNS reply, ordered as LookupMx orders them;
// records of other types are passed over.
[[nodiscard]] Result<std::vector<MxRecord>> ParseMxAnswer(const unsigned char* reply, int length);

// The SRV records of `name` ("_ldap._tcp.corp.example"), lowest priority first and, within one
// priority, the heavier weight first (equal ones in the server's order). A name without SRV
// records, also one that does not exist, gives an empty list; failures are those of LookupMx.
[[nodiscard]] Result<std::vector<SrvRecord>> LookupSrv(std::string_view name, const DnsOptions& options = {});

// The local DNS domain named by a resolver configuration text (resolv.conf syntax): the last
// "domain" line, else the last element of the last "search" line; lower case; empty when none.
std::string DnsDomainFromResolverConf(std::string_view text);

// DnsDomainFromResolverConf of "<root>/etc/resolv.conf"; empty when it cannot be read.
std::string LocalDnsDomain();

}  // namespace platform
