/*
 * Runs a program to completion under one deadline of kGenerousWait. The child writes stdout and
 * stderr into one pipe, and the parent reads that pipe until end of file or the deadline, then
 * reaps the child with whatever time is left. A signal, a nonzero exit or a failed exec (exit 127)
 * makes it throw with the collected output.
 */
#include "peers/RunCommand.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/WaitUntil.h"

namespace testsupport {

std::string RunCommand(const std::vector<std::string>& argv)
{
    int output[2];
    if (pipe(output) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        // After dup2, only descriptors 1 and 2 hold the pipe.
        close(output[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Unless the parent closes its own write end, it would never read end of file.
    close(output[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
    for (;;) {
        pollfd entry{output[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A timeout or a poll failure kills the child, and the reap below then sees a signal and
        // throws.
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t got = read(output[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    close(output[0]);
    // A command that closed its output may still run; it gets what is left of the deadline.
    int status = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::max(left, std::chrono::milliseconds(0)),
                   std::chrono::milliseconds(20))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed: " + text);
    return text;
}

}  // namespace testsupport
