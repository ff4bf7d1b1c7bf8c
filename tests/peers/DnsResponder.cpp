/*
 * Starts the scripted DNS responder on a table written into its temporary folder and keeps the
 * port the script reports through a port file.
 */
#include "peers/DnsResponder.h"

#include <fstream>

namespace testsupport {

DnsResponder::DnsResponder(const std::string& tableJson)
{
    const auto table = m_folder.Path() / "table.json";
    // The table must be on disk before the script starts, since the script is given only its path.
    std::ofstream(table) << tableJson;
    const auto portFile = m_folder.Path() / "port";
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", PeerScript("dns_responder.py").string(), "--table", table.string(), "--port-file",
                                 portFile.string()},
        (m_folder.Path() / "dns.log").string());
    m_port = WaitForPortFile(portFile, *m_process, m_folder.Path() / "dns.log");
}

}  // namespace testsupport
