/*
 * Produces the ordered list of LDAP URIs that an import tries. A configured server settles the
 * list alone. Otherwise the configured or the machine's DNS domain is asked first for domain
 * controllers, then for any LDAP server, through the settings' SrvLookup when set, else through a
 * resolver-backed lookup. The first SRV name that yields hosts wins; unanswered questions are
 * collected and become a failure only when no name produced a server.
 */
#include "directory/DirectoryServers.h"

#include <algorithm>

#include "platform/Dns.h"

namespace {

bool HasScheme(const std::string& text)
{
    // rfind from position 0 is a prefix test.
    return text.rfind("ldaps://", 0) == 0 || text.rfind("ldap://", 0) == 0;
}

// "host:port" from an SRV record: the global catalog and LDAPS ports speak TLS from the first
// byte, every other port gets StartTLS.
std::string UriForHostPort(const std::string& hostPort)
{
    const auto colon = hostPort.rfind(':');
    const std::string port = colon == std::string::npos ? "389" : hostPort.substr(colon + 1);
    const bool implicitTls = port == "636" || port == "3269";
    return (implicitTls ? "ldaps://" : "ldap://") + hostPort;
}

// The SRV question of the system resolver (or of the settings' name server), as "host:port".
SrvLookup ResolverLookup(const DirectorySettings& settings, std::chrono::steady_clock::time_point deadline)
{
    // The lambda holds settings by reference, so it must not outlive them; DirectoryServerUris
    // uses it only within its own call.
    return [&settings, deadline](const std::string& srvName) -> platform::Result<std::vector<std::string>> {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Each question waits the smaller of the time left and the time-out, never less than zero:
        // with 4 s left and a 10 s time-out it waits 4 s, and past the deadline it waits zero.
        const std::chrono::milliseconds wait =
            std::clamp(left, std::chrono::milliseconds::zero(), std::chrono::milliseconds(settings.timeout));
        auto records = platform::LookupSrv(srvName, platform::DnsOptions{settings.nameServer, wait});
        if (!records)
            return records.Error();
        std::vector<std::string> hosts;
        for (const platform::SrvRecord& record : records.Value())
            hosts.push_back(record.host + ":" + std::to_string(record.port));
        return hosts;
    };
}

}  // namespace

std::string ConfiguredServerUri(const std::string& server)
{
    return HasScheme(server) ? server : "ldaps://" + server;
}

platform::Result<std::vector<std::string>> DirectoryServerUris(const DirectorySettings& settings,
                                                               std::chrono::steady_clock::time_point deadline)
{
    if (!settings.server.empty())
        return std::vector<std::string>{ConfiguredServerUri(settings.server)};
    const std::string domain = settings.dnsDomain.empty() ? platform::LocalDnsDomain() : settings.dnsDomain;
    // With no domain known the result is an empty list, not a failure.
    if (domain.empty())
        return std::vector<std::string>{};
    const SrvLookup lookup = settings.lookupSrv ? settings.lookupSrv : ResolverLookup(settings, deadline);
    std::string unanswered;
    // The general name is asked only when the domain controller name gave no hosts or no answer.
    for (const std::string& name : {"_ldap._tcp.dc._msdcs." + domain, "_ldap._tcp." + domain}) {
        auto hosts = lookup(name);
        if (!hosts) {
            unanswered += (unanswered.empty() ? "" : "; ") + ("DNS look-up of " + name + ": " + hosts.Error().text);
            continue;
        }
        std::vector<std::string> uris;
        for (const std::string& host : hosts.Value())
            uris.push_back(UriForHostPort(host));
        if (!uris.empty())
            return uris;
    }
    // An answered but empty question together with an unanswered one still fails, so the cause of
    // the unanswered one reaches the caller.
    if (!unanswered.empty())
        return platform::TemporaryFailure(unanswered);
    return std::vector<std::string>{};
}
