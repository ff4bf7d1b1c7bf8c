#include "directory/DirectoryServers.h"

#include <ldap.h>

#include <sstream>

#include "platform/Dns.h"

namespace {

bool HasScheme(const std::string& text)
{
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

}  // namespace

std::string ConfiguredServerUri(const std::string& server)
{
    return HasScheme(server) ? server : "ldaps://" + server;
}

std::vector<std::string> SystemSrvLookup(const std::string& srvName)
{
    // ldap_domain2hostlist asks for "_ldap._tcp." followed by the name it is given.
    const std::string prefix = "_ldap._tcp.";
    const std::string domain = srvName.rfind(prefix, 0) == 0 ? srvName.substr(prefix.size()) : srvName;
    char* list = nullptr;
    if (ldap_domain2hostlist(domain.c_str(), &list) != LDAP_SUCCESS || list == nullptr)
        return {};
    std::vector<std::string> hosts;
    std::istringstream words(list);
    for (std::string host; words >> host;)
        hosts.push_back(host);
    ldap_memfree(list);
    return hosts;
}

std::vector<std::string> DirectoryServerUris(const DirectorySettings& settings)
{
    if (!settings.server.empty())
        return {ConfiguredServerUri(settings.server)};
    const std::string domain = settings.dnsDomain.empty() ? platform::LocalDnsDomain() : settings.dnsDomain;
    if (domain.empty())
        return {};
    const SrvLookup lookup = settings.lookupSrv ? settings.lookupSrv : SrvLookup(SystemSrvLookup);
    for (const std::string& name : {"_ldap._tcp.dc._msdcs." + domain, "_ldap._tcp." + domain}) {
        std::vector<std::string> uris;
        for (const std::string& host : lookup(name))
            uris.push_back(UriForHostPort(host));
        if (!uris.empty())
            return uris;
    }
    return {};
}
