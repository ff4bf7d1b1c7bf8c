#include "spool/SharedSpoolFolder.h"

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "config/CAccounts.h"
#include "spool/AccountSpool.h"

namespace {

namespace fs = std::filesystem;

// As many links as Linux follows in one path before it answers ELOOP.
constexpr int kMaxLinkHops = 40;

void PrependParts(std::deque<fs::path>& parts, const fs::path& path)
{
    const fs::path relative = path.relative_path();
    parts.insert(parts.begin(), relative.begin(), relative.end());
}

// The absolute path `absolute` with every link followed as far as it leads, as the system would
// follow it; nullopt for a chain of more links than the system follows (a loop). Unlike
// weakly_canonical this also follows a link whose target does not exist yet: the first run
// creates the target, so the link names it already. Below the first part that does not exist,
// the rest is taken by its text.
std::optional<fs::path> FollowedLinks(const fs::path& absolute)
{
    std::deque<fs::path> rest;
    PrependParts(rest, absolute);
    fs::path resolved = "/";
    int hops = 0;
    while (!rest.empty()) {
        const fs::path part = std::move(rest.front());
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            resolved = resolved.parent_path();  // `resolved` holds no link: its parent is the real one
            continue;
        }
        const fs::path next = resolved / part;
        std::error_code error;
        const fs::path target = fs::is_symlink(next, error) ? fs::read_symlink(next, error) : fs::path();
        if (target.empty()) {
            resolved = next;
            continue;
        }
        if (++hops > kMaxLinkHops)
            return std::nullopt;
        if (target.is_absolute())
            resolved = "/";
        PrependParts(rest, target);
    }
    return resolved;
}

// The folder with its links followed, "." and ".." resolved, ending with '/'. A folder behind a
// loop of links can never be created; it is compared by its text.
std::string ResolvedFolder(const std::string& folder)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    if (error)  // no working folder to put a relative folder in
        return AccountSpool(fs::path(folder).lexically_normal().string()).Folder();
    const std::optional<fs::path> followed = FollowedLinks(absolute);
    return AccountSpool((followed ? *followed : absolute.lexically_normal()).string()).Folder();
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
            return SharedSpoolFolder{owner->second->m_strName, account->m_strName, folder};
    }
    return std::nullopt;
}
