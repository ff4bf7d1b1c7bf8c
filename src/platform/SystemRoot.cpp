#include "platform/SystemRoot.h"

#include <cstdlib>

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
    while (!absolutePath.empty() && absolutePath.front() == '/')
        absolutePath.remove_prefix(1);
    return SystemRoot() / absolutePath;
}

std::string DefaultDataFolder()
{
    return UnderRoot("var/lib/dravel/Telmora Sorvane 10").string() + "/";
}

}  // namespace platform
