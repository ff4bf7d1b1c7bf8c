#include "peers/PeerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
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

// The "socket:[inode]" names of the sockets that listen on 127.0.0.1:port.
std::set<std::string> ListeningSockets(int port)
{
    char address[32];
    std::snprintf(address, sizeof address, "0100007F:%04X", static_cast<unsigned>(port));
    std::set<std::string> sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (local == address && state == "0A")
            sockets.insert("socket:[" + inode + "]");
    }
    return sockets;
}

// The process group of a process, from /proc/<pid>/stat (the field after the state, which
// follows the command name in parentheses).
pid_t ProcessGroupOf(const std::filesystem::path& processFolder)
{
    std::ifstream stat(processFolder / "stat");
    std::string text;
    std::getline(stat, text);
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(nameEnd + 1));
    std::string state;
    pid_t parent = 0, group = -1;
    rest >> state >> parent >> group;
    return group;
}

// True when a process of the group that `leader` leads holds one of `sockets` open.
bool GroupHoldsOneOf(pid_t leader, const std::set<std::string>& sockets)
{
    // Processes come and go while the folders are read: an error ends that folder's listing
    // instead of throwing.
    std::error_code error;
    for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
        const std::string name = process->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || ProcessGroupOf(process->path()) != leader)
            continue;
        std::error_code gone;
        for (std::filesystem::directory_iterator descriptor(process->path() / "fd", gone); !gone && descriptor != end;
             descriptor.increment(gone))
            if (sockets.count(std::filesystem::read_symlink(descriptor->path(), gone).string()) != 0)
                return true;
    }
    return false;
}

// A socket of `type` bound to a free port of 127.0.0.1 that the kernel picks; its port number.
std::pair<int, int> BoundFreePort(int type = SOCK_STREAM)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error(type == SOCK_STREAM ? "no free TCP port" : "no free UDP port");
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

int SilentUdpPort()
{
    static const int port = BoundFreePort(SOCK_DGRAM).second;  // the socket stays open until the program ends
    return port;
}

bool WaitForPort(int port, std::chrono::milliseconds bound, const PeerProcess* listener)
{
    bool listening = false;
    WaitUntil(
        [&] {
            // A port that was free a moment ago may have been taken by another test's server
            // before the listener bound it: only the listener's own socket counts.
            listening = listener == nullptr ? Accepts(port) : GroupHoldsOneOf(listener->Pid(), ListeningSockets(port));
            return listening || (listener != nullptr && !listener->Running());
        },
        bound, std::chrono::milliseconds(50));
    return listening;
}

void StartOnFreePorts(const std::function<void()>& start, int attempts)
{
    for (int attempt = 1;; ++attempt) {
        try {
            start();
            return;
        } catch (const std::runtime_error&) {
            if (attempt >= attempts)
                throw;
        }
    }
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
        // The leader gone (or reaped by Running already), what is left of its group is ended.
        if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
            kill(-m_pid, SIGKILL);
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
