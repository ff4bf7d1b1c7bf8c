/*
 * Builds the credentials of the running process, or of a named user, from the user database. It
 * then decides from stat mode bits alone whether those credentials may create files in the data
 * folder. Grants applies the Unix order of owner, then group, then others, and only the first
 * class that matches counts. CheckCanUseDataFolder checks every ancestor for search rights, then
 * checks the folder itself for write and search rights.
 */
#include "platform/FolderAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// `ownerBits`: the owner's bits asked for (S_IWUSR | S_IXUSR and so on); the group's and the
// others' are the same shifted right.
bool Grants(const Credentials& who, const struct stat& info, mode_t ownerBits)
{
    // An owner match decides alone. With mode 0075, the owner asking for 0300 gets 0075 & 0300 = 0
    // and is refused, even though the group and others bits would grant it.
    if (info.st_uid == who.uid)
        return (info.st_mode & ownerBits) == ownerBits;
    const bool member = info.st_gid == who.gid ||
                        std::find(who.groups.begin(), who.groups.end(), info.st_gid) != who.groups.end();
    if (member)
        return (info.st_mode & (ownerBits >> 3)) == (ownerBits >> 3);
    return (info.st_mode & (ownerBits >> 6)) == (ownerBits >> 6);
}

Failure StatFailure(const std::filesystem::path& path)
{
    return TemporaryFailure("stat(" + path.string() + "): " + std::strerror(errno));
}

std::vector<char> UserBuffer()
{
    // sysconf returns -1 when the system sets no limit, so 16384 bytes is the starting size. The
    // ERANGE loops of the callers grow the buffer from there.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(size > 0 ? static_cast<size_t>(size) : 16384);
}

}  // namespace

Credentials CredentialsOfProcess()
{
    Credentials who{::geteuid(), ::getegid(), {}, UserNameOf(::geteuid())};
    // A count of 0 asks only for the number of groups. The second call may report fewer groups, or
    // -1 on failure, which max clamps to an empty list.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        who.groups.resize(static_cast<size_t>(count));
        who.groups.resize(static_cast<size_t>(std::max(0, ::getgroups(count, who.groups.data()))));
    }
    return who;
}

Result<std::optional<Credentials>> CredentialsOfUser(const std::string& name)
{
    std::vector<char> buffer = UserBuffer();
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer is too small for the entry, so the buffer is doubled and the lookup
    // tried again. Any other error, or no entry found, ends the loop.
    while ((error = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0)
        return TemporaryFailure("getpwnam_r(" + name + "): " + std::strerror(error));
    if (found == nullptr)
        return std::optional<Credentials>();
    Credentials who{entry.pw_uid, entry.pw_gid, std::vector<gid_t>(16), name};
    int count = static_cast<int>(who.groups.size());
    // A too-small array makes getgrouplist return -1 and store the needed number in `count`. The
    // array grows to that number, or doubles when the number is not larger. Once the call
    // succeeds, `count` holds the number of groups filled in.
    while (::getgrouplist(name.c_str(), entry.pw_gid, who.groups.data(), &count) < 0)
        who.groups.resize(static_cast<size_t>(count) > who.groups.size() ? static_cast<size_t>(count)
                                                                         : who.groups.size() * 2);
    who.groups.resize(static_cast<size_t>(count));
    return std::optional<Credentials>(std::move(who));
}

std::string UserNameOf(uid_t uid)
{
    std::vector<char> buffer = UserBuffer();
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found != nullptr ? std::string(entry.pw_name) : std::to_string(uid);
}

Result<void> CheckCanUseDataFolder(const Credentials& who, const std::filesystem::path& given)
{
    // "/a/b/" has the parent "/a/b" to std::filesystem.
    const std::filesystem::path folder = given.has_filename() ? given : given.parent_path();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return StatFailure(folder);
    // For root only the folder's owner matters. The mode bits are not checked, because root is not
    // bound by them.
    if (who.uid == 0) {
        if (info.st_uid == 0)
            return {};
        const std::string owner = UserNameOf(info.st_uid);
        return PermanentFailure("the data folder " + folder.string() + " belongs to user '" + owner +
                                "': run sorvane10 as that user (runuser -u " + owner + " -- sorvane10)");
    }
    const std::string cannot = "user '" + who.name + "' cannot write the data folder " + folder.string();
    // For "/srv/data" the levels are "/srv", then "/". A relative path such as "data" has an empty
    // parent, so no level above it is checked.
    for (std::filesystem::path level = folder.parent_path(); !level.empty(); level = level.parent_path()) {
        struct stat above {};
        if (::stat(level.c_str(), &above) != 0)
            return StatFailure(level);
        if (!Grants(who, above, S_IXUSR))
            return PermanentFailure(cannot + " (no access to " + level.string() + ")");
        // The parent of "/" is "/" itself, so without this break the loop would never end.
        if (level == level.root_path())
            break;
    }
    if (!Grants(who, info, S_IWUSR | S_IXUSR))
        return PermanentFailure(cannot);
    return {};
}

}  // namespace platform
