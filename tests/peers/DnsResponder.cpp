#include "peers/DnsResponder.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

int WaitForPortFile(const std::filesystem::path& path, const PeerProcess& process)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(path);
        int port = 0;
        if (file >> port && port > 0)
            return port;
        if (!process.Running())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the scripted DNS server did not start; see " + path.parent_path().string());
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
