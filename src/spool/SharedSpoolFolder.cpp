#include "spool/SharedSpoolFolder.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "config/CAccounts.h"
#include "spool/AccountSpool.h"

namespace {

// The folder without its trailing '/', links resolved as far as the path exists.
std::string ResolvedFolder(const std::string& folder)
{
    const std::filesystem::path path = std::filesystem::path(folder).parent_path();
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        resolved = path.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace

std::optional<SharedSpoolFolder> FindSharedSpoolFolder(const std::vector<std::unique_ptr<CAccounts>>& accounts,
                                                       const std::string& dataFolder)
{
    std::map<std::string, const CAccounts*> owners;  // resolved folder -> first account
    for (const auto& account : accounts) {
        const std::string folder = ResolvedFolder(AccountSpool::Of(*account, dataFolder).Folder());
        const auto [owner, first] = owners.emplace(folder, account.get());
        if (!first)
            return SharedSpoolFolder{owner->second->m_strName, account->m_strName, AccountSpool(folder).Folder()};
    }
    return std::nullopt;
}
