// CUtility::OpenHyperlink: hands a link to the desktop's opener, xdg-open.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "util/CUtility.h"

extern char** environ;

namespace {

// The Windows shell's failure codes, whose texts the program shows; above 32 means success.
constexpr int OpenSucceeded = 33;
constexpr int ShellFileNotFound = 2;
constexpr int ShellAccessDenied = 5;
constexpr int ShellOutOfMemory = 8;
constexpr int ShellNoAssociation = 31;

// An opener that has not ended by then has started the browser and stays with it.
constexpr std::chrono::seconds OpenerWait{10};

int CodeOfSpawnError(int error)
{
    switch (error) {
    case ENOENT: return ShellFileNotFound;
    case EACCES: return ShellAccessDenied;
    case ENOMEM: return ShellOutOfMemory;
    default: return error + 1000;
    }
}

// xdg-open's exit codes: 2 the file does not exist, 3 no tool to open it, 1 and 4 others.
int CodeOfOpenerStatus(int status)
{
    if (!WIFEXITED(status))
        return 128 + WTERMSIG(status);
    switch (WEXITSTATUS(status)) {
    case 0: return OpenSucceeded;
    case 2: return ShellFileNotFound;
    case 3: return ShellNoAssociation;
    default: return WEXITSTATUS(status);
    }
}

// Runs "xdg-open <link>" from an argument vector, never through a shell, so no character of
// the link can start a command. Returns OpenSucceeded or a failure code.
int RunOpener(const std::string& link)
{
    std::string program = "xdg-open";
    std::string argument = link;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    if (const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0)
        return CodeOfSpawnError(error);

    const auto deadline = std::chrono::steady_clock::now() + OpenerWait;
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid)
            return CodeOfOpenerStatus(status);
        if (waited < 0 && errno != EINTR)
            return 0;
        if (std::chrono::steady_clock::now() >= deadline)
            return OpenSucceeded;  // XXX: the opener is left running; init reaps it after we exit
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::string CUtility::HyperlinkErrorText(int code)
{
    switch (code) {
    case 0: return "OS is out of memory or resources.";
    case 2: return "File was not found.";
    case 3: return "Path was not found.";
    case 5: return "OS denied access to the file.";
    case 8: return "Not enough memory.";
    case 11: return "EXE file is invalid (must run on other platform or error in its image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The filename association is incomplete or invalid.";
    case 28: return "DDE transaction could not be completed due to request timed out.";
    case 29: return "DDE transaction failed.";
    case 30: return "DDE transaction was not completed due to other DDE transactions.";
    case 31: return "There is no application associated with the given filename extension.";
    case 32: return "DLL was not found.";
    default: {
        char text[80];
        std::snprintf(text, sizeof text, "Unknown Error (%d=0x%X) occurred.", code, static_cast<unsigned>(code));
        return text;
    }
    }
}

bool CUtility::OpenHyperlink(const std::string& link, int, int showErrors)
{
    if (link.empty())
        return true;
    const int code = RunOpener(link);
    if (code > 32)
        return true;
    if (showErrors)
        std::fprintf(stderr, "Unable to open hyper link:\n%s\n", HyperlinkErrorText(code).c_str());
    return false;
}
