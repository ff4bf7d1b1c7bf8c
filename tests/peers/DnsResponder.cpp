#include "peers/DnsResponder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

int WaitForPortFile(const std::filesystem::path& path, const PeerProcess& process)
{
    int port = 0;
    WaitUntil([&] { return (std::ifstream(path) >> port && port > 0) || !process.Running(); });
    if (port <= 0)
        throw std::runtime_error("the scripted DNS server did not start; see " + path.parent_path().string());
    return port;
}

}  // namespace

DnsResponder::DnsResponder(const std::string& tableJson)
{
    const auto table = m_folder.Path() / "table.json";
    std::ofstream(table) << tableJson;
    const auto portFile = m_folder.Path() / "port";
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", PeerScript("dns_responder.py").string(), "--table", table.string(), "--port-file",
                                 portFile.string()},
        (m_folder.Path() / "dns.log").string());
    m_port = WaitForPortFile(portFile, *m_process);
}

}  // namespace testsupport
