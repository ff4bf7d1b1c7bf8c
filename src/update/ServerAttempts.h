// ServerAttempts: what one update command (the check at the console's start, or "Get Latest
// Version" with its retries) knows of its update servers: the time each has left of its budget
// for the list and its signature, the servers dropped because they timed out, each server's
// last failure, and when the command began. An attempt at a server may start while the server
// is not dropped and the command is younger than its bound; the time spent in the credential
// prompt counts for neither bound. Made per command; one thread at a time (the console's).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "update/CInternet.h"
#include "update/UpdateSettings.h"

namespace update {

class ServerAttempts {
public:
    ServerAttempts(const UpdateSettings& settings, const CInternet& internet);

    bool MayTry(const std::string& server) const;
    // Whether any server may still be tried.
    bool MayTryAny() const;
    std::chrono::milliseconds TimeLeftFor(const std::string& server) const;
    void SetTimeLeft(const std::string& server, std::chrono::milliseconds left);
    // A failed attempt and why; one that timed out drops the server.
    void Failed(const std::string& server, const std::string& why, bool timedOut);
    bool EveryServerDropped() const;
    // The update log's line for each server that failed: its last failure, how many attempts
    // failed, and whether it was dropped.
    std::vector<std::string> FailureLines() const;

private:
    struct Server {
        std::string name;
        std::chrono::milliseconds left;
        bool dropped = false;
        int failures = 0;
        std::string lastFailure;
    };
    Server* Find(const std::string& name);
    const Server* Find(const std::string& name) const;
    bool CommandTimeLeft() const;

    const CInternet& m_internet;
    std::chrono::milliseconds m_commandTimeout;
    std::chrono::steady_clock::time_point m_began;
    std::chrono::steady_clock::duration m_promptsBefore;
    std::vector<Server> m_servers;  // in the settings' order
};

}  // namespace update
