/*
 * Checks that a run-as account name can be written into task files and names an existing user, and
 * CheckRunAsAccountCanWrite also checks that this user can use the data folder; both go through
 * KnownUser, which returns the user's credentials.
 */
#include "tasks/RunAsAccount.h"

#include "platform/FolderAccess.h"

namespace tasks {
namespace {

platform::Result<platform::Credentials> KnownUser(const std::string& user)
{
    // An empty name fails first. The loop below then rejects any byte at or below space, DEL, ':',
    // '#', backslash and both quotes, so "backup user" fails at its space.
    if (user.empty())
        return platform::PermanentFailure("no run-as account is set (TaskUser)");
    // The name stands in a "User=" line and as a field of a cron line.
    for (const unsigned char c : user)
        if (c <= 0x20 || c == 0x7F || c == ':' || c == '#' || c == '\\' || c == '\'' || c == '"')
            return platform::PermanentFailure("run-as account '" + user + "' is not a valid user name");
    auto found = platform::CredentialsOfUser(user);
    // A lookup that could not be done passes its own failure through; a lookup that finds no such
    // user gives an empty value and a Permanent failure below.
    if (!found)
        return found.Error();
    if (!found.Value())
        return platform::PermanentFailure("run-as account '" + user + "' is not a user of this machine");
    return std::move(*found.Value());
}

}  // namespace

platform::Result<void> CheckRunAsAccount(const std::string& user)
{
    if (auto known = KnownUser(user); !known)
        return known.Error();
    return {};
}

// The account check runs first, so an unusable name is reported before the folder is examined.
platform::Result<void> CheckRunAsAccountCanWrite(const std::string& user, const std::string& dataFolder)
{
    const auto known = KnownUser(user);
    if (!known)
        return known.Error();
    return platform::CheckCanUseDataFolder(known.Value(), dataFolder);
}

}  // namespace tasks
