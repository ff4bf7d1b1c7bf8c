#include "spool/HeldMails.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

std::vector<std::string> HeldMailIds(const AccountSpool& spool)
{
    // Every file HoldsMail looks for, by the folder it lies in and its extension.
    const std::string probe = "x";
    std::map<std::string, std::set<std::string>> kinds;  // folder -> extensions
    for (const std::string& path : spool.HeldPaths(probe)) {
        const std::filesystem::path file(path);
        kinds[file.parent_path().string()].insert(file.extension().string());
    }
    std::set<std::string> ids;
    for (const auto& [folder, extensions] : kinds) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path name = it->path().filename();
            std::error_code entryError;
            if (it->is_regular_file(entryError) && !name.stem().empty() &&
                extensions.count(name.extension().string()))
                ids.insert(name.stem().string());
        }
    }
    return {ids.begin(), ids.end()};
}
