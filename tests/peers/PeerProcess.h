// Helpers for tests that start real servers: a free TCP port on 127.0.0.1, a child process
// that is killed when the object dies, and waiting until a port accepts connections.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/WaitUntil.h"

namespace testsupport {

class PeerProcess;

// A port on 127.0.0.1 that was free a moment ago, for a server that cannot pick its own.
int FreeTcpPort();
// A port on 127.0.0.1 where nothing listens, for as long as the test program runs: a socket of
// the program holds it bound without listening, so a connection there is refused and no other
// test's server can take the port, as it could take a port that was only free a moment ago.
int ClosedTcpPort();
// A UDP port on 127.0.0.1 that a socket of the program holds bound for as long as it runs and
// never reads from: a name server that never answers.
int SilentUdpPort();
// The path of a script of tests/peers (SORVANE_TEST_SOURCE_DIR must name the source tree).
std::filesystem::path PeerScript(const std::string& fileName);
// True once 127.0.0.1:port accepts a connection; with a `listener` given, once a socket of its
// process group listens on 127.0.0.1:port (IPv4; another test's server there does not count).
// False when `bound` passed first (tried once at least) or `listener`, the process meant to
// listen there, ended.
bool WaitForPort(int port, std::chrono::milliseconds bound = kGenerousWait, const PeerProcess* listener = nullptr);
// Runs `start`, which picks free ports and starts a server on them, up to `attempts` times: a
// port that was free a moment ago can be taken by a test running beside this one before the
// server binds it. `start` throws std::runtime_error when its server did not come up.
void StartOnFreePorts(const std::function<void()>& start, int attempts = 3);
// The port a peer that bound a free port itself wrote to `portFile`; throws, naming `log`, when
// the peer ended or did not write it within kGenerousWait. A peer that picks its own port cannot
// lose it to another test between the choice and the bind, as a port chosen for it could be.
int WaitForPortFile(const std::filesystem::path& portFile, const PeerProcess& peer, const std::filesystem::path& log);

class PeerProcess {
public:
    // Starts argv[0] (searched on PATH) with the arguments; stdout and stderr go to logFile.
    PeerProcess(std::vector<std::string> argv, const std::string& logFile);
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess();

    int Pid() const { return m_pid; }
    bool Running() const;
    void Stop();

private:
    int m_pid = -1;
};

}  // namespace testsupport
