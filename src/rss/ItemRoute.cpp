#include "rss/ItemRoute.h"

namespace kvRSSFramework {

ItemRoute RouteOfItems(const CMasterConfig& config, const std::string& destination)
{
    const std::vector<CSMTPConfig>& servers = config.m_smtpServers;
    ItemRoute route;
    if (const CAccounts* account = config.FindAccountForAddress(destination)) {
        const int stored = account->m_nSmtpServer;
        const int server = account->SMTPServerIndexIn(servers);
        if (server >= 0)
            route.servers.push_back(server);
        else
            route.none = "account '" + account->m_strName + "', which receives " + destination +
                         ", has no SMTP server: its entry " + std::to_string(stored) + " is not in the list of " +
                         std::to_string(servers.size()) + " and none is marked DefaultServer";
        return route;
    }
    for (int index = 0; index < static_cast<int>(servers.size()); ++index)
        if (servers[static_cast<std::size_t>(index)].DefaultServer != 0)
            route.servers.push_back(index);
    if (route.servers.empty())
        route.none = "no account receives " + destination + " and no SMTP server is marked DefaultServer";
    return route;
}

}  // namespace kvRSSFramework
