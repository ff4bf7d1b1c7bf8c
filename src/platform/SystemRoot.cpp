/*
 * Moves the program's fixed absolute paths below a root folder that is read from the environment
 * on each call.
 */
#include "platform/SystemRoot.h"

#include <cstdlib>
#include <system_error>

namespace platform {

std::filesystem::path SystemRoot()
{
    const char* root = std::getenv("SORVANE_ROOT");
    if (root == nullptr || *root == '\0')
        return "/";
    return root;
}

std::filesystem::path UnderRoot(std::string_view absolutePath)
{
    // Leading slashes are removed because joining with an absolute path would discard the root.
    // Example: "/etc/x" under "/tmp/r" gives "/tmp/r/etc/x".
    while (!absolutePath.empty() && absolutePath.front() == '/')
        absolutePath.remove_prefix(1);
    return SystemRoot() / absolutePath;
}

std::string DefaultDataFolder()
{
    return UnderRoot("var/lib/dravel/Telmora Sorvane 10").string() + "/";
}

std::string ExecutableFolder()
{
    std::error_code error;
    // Any error reading the link falls back to "./".
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : exe.parent_path().string() + "/";
}

}  // namespace platform
