/*
 * Starts the Python HTTP server on a www folder in its temporary directory, with TLS when a
 * certificate is given, and reads its port from the file the script writes.
 */
#include "peers/HttpServer.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/FileText.h"

namespace testsupport {

HttpServer::HttpServer(const ServerCertificate* certificate) : m_tls(certificate != nullptr)
{
    std::filesystem::create_directories(m_folder.Path() / "www");
    std::vector<std::string> argv{"/usr/bin/python3", PeerScript("http_server.py").string(), "--port-file", (m_folder.Path() / "port").string(),
                                  "--folder", (m_folder.Path() / "www").string()};
    if (certificate != nullptr)
        argv.insert(argv.end(), {"--tls-cert", certificate->certificate.string(), "--tls-key", certificate->key.string()});
    m_process = std::make_unique<PeerProcess>(argv, (m_folder.Path() / "server.log").string());
    m_port = WaitForPortFile(m_folder.Path() / "port", *m_process, m_folder.Path() / "server.log");
}

HttpServer::~HttpServer() { m_process->Stop(); }

std::string HttpServer::Url(const std::string& path) const
{
    // Over TLS the host is localhost, matching the name in the test certificate; plain servers use
    // the bare address.
    return (m_tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

void HttpServer::Put(const std::string& name, const std::string& content) const
{
    // Overwrites any file of that name; binary mode keeps the bytes exactly as given.
    std::ofstream(m_folder.Path() / "www" / name, std::ios::binary) << content;
}

std::vector<std::string> HttpServer::Requests() const
{
    std::vector<std::string> requests;
    // One request path per line of requests.log, which lies in the served folder.
    std::istringstream log(ReadFileText(m_folder.Path() / "www/requests.log"));
    for (std::string line; std::getline(log, line);)
        requests.push_back(line);
    return requests;
}

}  // namespace testsupport
