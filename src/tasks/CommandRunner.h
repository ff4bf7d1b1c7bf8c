// CommandRunner: runs a system command (systemctl) and hands back its exit code and output.
// The scheduled task talks to systemd only through this interface, so tests record the
// commands instead of changing the machine. ProcessCommandRunner starts the program with
// posix_spawnp, without a shell, reads its standard output and error (together) and waits at
// most the given time before it kills the child. One thread per object.
// Failures (Temporary): the program could not be started, or it did not end in time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace tasks {

struct CommandOutput {
    int exitCode = 0;
    std::string output;  // standard output and error
};

class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    [[nodiscard]] virtual platform::Result<CommandOutput> Run(const std::vector<std::string>& arguments) = 0;
};

class ProcessCommandRunner final : public ICommandRunner {
public:
    explicit ProcessCommandRunner(std::chrono::milliseconds timeout = std::chrono::seconds{60}) : m_timeout(timeout) {}
    [[nodiscard]] platform::Result<CommandOutput> Run(const std::vector<std::string>& arguments) override;

private:
    std::chrono::milliseconds m_timeout;
};

// "systemctl enable --now sorvane10.timer", for log lines.
std::string CommandText(const std::vector<std::string>& arguments);

}  // namespace tasks
