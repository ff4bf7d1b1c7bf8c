#include "tasks/RunAsAccount.h"

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tasks {

platform::Result<void> CheckRunAsAccount(const std::string& user)
{
    if (user.empty())
        return platform::PermanentFailure("no run-as account is set (TaskUser)");
    // The name stands in a "User=" line and as a field of a cron line.
    for (const unsigned char c : user)
        if (c <= 0x20 || c == 0x7F || c == ':' || c == '#' || c == '\\' || c == '\'' || c == '"')
            return platform::PermanentFailure("run-as account '" + user + "' is not a valid user name");
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0)
        return platform::TemporaryFailure("getpwnam_r(" + user + "): " + std::strerror(error));
    if (found == nullptr)
        return platform::PermanentFailure("run-as account '" + user + "' is not a user of this machine");
    return {};
}

}  // namespace tasks
