/*
 * Keeps the single process-wide state as a function-local static and fills it: the report folder
 * whenever the host asks, and once at load the executable path and name, user name, time zone
 * offset and three sysconf values. Name copies are cut to fit and always end in a NUL, so the
 * handler can read the fixed buffers as they are.
 */
#include "crashreport/CrashState.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

namespace crashreport {

CrashState& State()
{
    static CrashState state;
    return state;
}

void SetReportDirectory(const char* path)
{
    if (path == nullptr)
        return;
    std::size_t length = std::strlen(path);
    // A path of kPathCapacity - 1 characters still fits with its terminator; anything longer is
    // refused and the folder keeps its old value.
    if (length >= kPathCapacity)
        return;
    // The length > 1 test keeps a lone "/" as it is, while "/tmp/" becomes "/tmp".
    if (length > 1 && path[length - 1] == '/')
        --length;
    CrashState& state = State();
    std::memcpy(state.directory, path, length);
    state.directory[length] = '\0';
}

namespace {

void CopyText(char* target, std::size_t capacity, const char* text)
{
    std::size_t length = std::strlen(text);
    // Cuts to capacity - 1 so the terminator fits: a 300-character name in a 256-byte buffer keeps
    // its first 255 characters.
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(target, text, length);
    target[length] = '\0';
}

void CaptureUserName(CrashState& state)
{
    passwd record{};
    passwd* found = nullptr;
    // When the record does not fit in these 16384 bytes, or no user matches, userName keeps
    // whatever it held before.
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        CopyText(state.userName, sizeof state.userName, found->pw_name);
}

}  // namespace

void CaptureProcessFacts()
{
    CrashState& state = State();
    const ssize_t length = ::readlink("/proc/self/exe", state.executablePath, sizeof state.executablePath - 1);
    // readlink writes no terminator and returns -1 on failure; a failure leaves an empty path, and
    // the executable name is then empty too.
    state.executablePath[length > 0 ? length : 0] = '\0';
    const char* slash = std::strrchr(state.executablePath, '/');
    CopyText(state.executableName, sizeof state.executableName, slash != nullptr ? slash + 1 : state.executablePath);
    CaptureUserName(state);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_gmtoff is seconds east of UTC, for example 3600 at UTC+1.
    if (::localtime_r(&now, &local) != nullptr)
        state.timeZoneOffsetSeconds = local.tm_gmtoff;
    state.pageSize = ::sysconf(_SC_PAGESIZE);
    state.processorCount = ::sysconf(_SC_NPROCESSORS_ONLN);
    state.clockTicksPerSecond = ::sysconf(_SC_CLK_TCK);
}

}  // namespace crashreport
