#include "peers/PeerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "testsupport/FileText.h"

namespace testsupport {

std::filesystem::path PeerScript(const std::string& fileName)
{
    const char* source = std::getenv("SORVANE_TEST_SOURCE_DIR");
    if (source == nullptr)
        throw std::runtime_error("SORVANE_TEST_SOURCE_DIR is not set");
    return std::filesystem::path(source) / "tests/peers" / fileName;
}

namespace {

bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A socket bound to a free port of 127.0.0.1 that the kernel picks; its port number.
std::pair<int, int> BoundFreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("no free TCP port");
    }
    return {fd, ntohs(address.sin_port)};
}

}  // namespace

int FreeTcpPort()
{
    const auto [fd, port] = BoundFreePort();
    close(fd);
    return port;
}

int ClosedTcpPort()
{
    static const int port = BoundFreePort().second;  // the socket stays open until the program ends
    return port;
}

bool WaitForPort(int port, std::chrono::milliseconds bound, const PeerProcess* listener)
{
    bool listening = false;
    WaitUntil(
        [&] {
            listening = Accepts(port);
            return listening || (listener != nullptr && !listener->Running());
        },
        bound, std::chrono::milliseconds(50));
    return listening;
}

int WaitForPortFile(const std::filesystem::path& portFile, const PeerProcess& peer, const std::filesystem::path& log)
{
    int port = 0;
    WaitUntil([&] { return (std::ifstream(portFile) >> port && port > 0) || !peer.Running(); });
    if (port <= 0)
        throw std::runtime_error("the peer did not tell the port it listens on: " + ReadFileText(log));
    return port;
}

PeerProcess::PeerProcess(std::vector<std::string> argv, const std::string& logFile)
{
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        setpgid(0, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
}

PeerProcess::~PeerProcess()
{
    Stop();
}

bool PeerProcess::Running() const
{
    return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

void PeerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(-m_pid, SIGTERM);
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace testsupport
