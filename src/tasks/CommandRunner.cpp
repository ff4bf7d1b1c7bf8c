/*
 * Runs an external program without a shell and collects its combined standard output and error,
 * together with its exit code, within one deadline. Run creates a pipe and spawns the program with
 * output and error going into the pipe's write end and input from /dev/null. It then closes its
 * own write end, so the pipe reports end of file once the child lets go. ReadUntilClosed drains
 * the pipe until then, and WaitForChildUntil polls for the exit; both share the deadline set after
 * spawning. When the deadline passes, the child is killed and reaped, and the run becomes a
 * Temporary failure.
 */
#include "tasks/CommandRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "platform/UniqueFd.h"

// Declared here because posix_spawnp takes the environment explicitly; the child gets the parent's
// environment as it is.
extern char** environ;

namespace tasks {
namespace {

using platform::Result;
using platform::TemporaryFailure;
using Clock = std::chrono::steady_clock;

// Reads the child's output until it closes the pipe or the deadline passes.
bool ReadUntilClosed(int fd, Clock::time_point deadline, std::string& output)
{
    char buffer[4096];
    for (;;) {
        // The remaining time is recomputed in milliseconds on each pass, so many short reads still
        // end at the same deadline; at or below zero the read gives up with false.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait{fd, POLLIN, 0};
        // A return of 0 from poll means the time ran out; an interruption by a signal restarts the
        // wait with the time that is left.
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is end of file, meaning every write end is closed and the output is
        // complete.
        if (got <= 0)
            return true;
        // Output is appended as it arrives; on a false return the partial text stays in `output`,
        // but Run then returns a failure without it.
        output.append(buffer, static_cast<size_t>(got));
    }
}

// Maps a wait status to a shell-style code. A normal exit gives its own code, and a signal gives
// 128 plus its number, so SIGKILL (9) gives 137; any other status gives 128.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Blocking reap used after SIGKILL so the killed child does not stay a zombie; interrupted waits
// are retried.
int WaitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(status);
}

// The child's exit code, or nothing when it has not ended by the deadline.
std::optional<int> WaitForChildUntil(pid_t child, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        // WNOHANG keeps the call from blocking, and 0 means the child still runs; the loop then
        // sleeps 10 ms before asking again, until the deadline.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return ExitCodeOf(status);
        if (ended < 0 && errno != EINTR)
            return -1;  // no such child any more: its exit code is unknown, never a success
        if (Clock::now() >= deadline)
            return std::nullopt;
        ::usleep(10000);
    }
}

}  // namespace

// Joins the arguments with single spaces and no quoting, so {"systemctl", "daemon-reload"} gives
// "systemctl daemon-reload", and an argument holding a space reads like two.
std::string CommandText(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

Result<CommandOutput> ProcessCommandRunner::Run(const std::vector<std::string>& arguments)
{
    // An empty list has no program to start, so it fails before a pipe is made.
    if (arguments.empty())
        return TemporaryFailure("no command given");
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except through the dup2 actions below, whose
    // copies on standard output and error do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return TemporaryFailure("pipe: " + std::string(std::strerror(errno)));
    platform::UniqueFd readEnd(fds[0]);
    platform::UniqueFd writeEnd(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads /dev/null, so a program that asks for input gets end of file instead of
    // waiting until the deadline.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which outlives the spawn; posix_spawnp does not modify
    // argv, so the const_cast only fits its signature.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno,
    // so strerror is given that number.
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return TemporaryFailure(CommandText(arguments) + ": " + std::strerror(spawned));
    writeEnd.Reset();  // the child holds the only write end now, so its exit closes the pipe

    CommandOutput result;
    // The deadline starts after the spawn and covers both reading the output and waiting for the
    // exit.
    const auto deadline = Clock::now() + m_timeout;
    // A child may close its output and still run: the deadline covers its exit too.
    std::optional<int> exitCode;
    if (ReadUntilClosed(readEnd.Get(), deadline, result.output))
        exitCode = WaitForChildUntil(child, deadline);
    // No exit code means the output did not close, or the child did not end, in time. The child is
    // killed and reaped before the failure returns, and any output read so far is dropped.
    if (!exitCode) {
        ::kill(child, SIGKILL);
        (void)WaitForChild(child);
        return TemporaryFailure(CommandText(arguments) + ": no end after " + std::to_string(m_timeout.count()) +
                                " ms, stopped");
    }
    // A non-zero exit code is not a failure here; each caller decides what it means.
    result.exitCode = *exitCode;
    return result;
}

}  // namespace tasks
