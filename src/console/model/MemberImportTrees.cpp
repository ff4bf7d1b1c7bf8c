#include "console/model/MemberImportTrees.h"

#include "config/CMasterConfig.h"
#include "directory/CActiveDirManager.h"

namespace console {

namespace {

constexpr const char* kDirectoryUnreadable = "The directory could not be read: ";

}  // namespace

DirectorySettings DirectorySettingsOf(const CMasterConfig& config)
{
    DirectorySettings settings;
    settings.dnsDomain = config.m_strDnsDomain;
    if (config.connecttimeout > 0)
        settings.timeout = std::chrono::seconds(config.connecttimeout);
    return settings;
}

CMemberTreeModel DirectoryUserTree(const CLogging& log, const DirectorySettings& settings, Prompt& prompt)
{
    CActiveDirManager manager(log, settings);
    std::vector<ImportedADUsers> users;
    // The manager has logged the failure; the user is told why the list stays empty. Its
    // texts carry the server's answer and the URI, never the bind password.
    if (!manager.LoadADSI() || manager.ImportADUsers(users) != CActiveDirManager::ImportDone ||
        !manager.LastError().empty()) {
        prompt.Show(kDirectoryUnreadable + manager.LastError(), PromptIcon::Exclamation);
        return {};
    }
    std::vector<std::string> addresses;
    addresses.reserve(users.size());
    for (const ImportedADUsers& user : users)
        addresses.push_back(user.mail);
    return CMemberTreeModel::FromAddresses(addresses);
}

CMemberTreeModel MultiPickTree(int mode, const CMasterConfig& config, const CLogging& log,
                               const DirectorySettings& directory, Prompt& prompt)
{
    switch (mode) {
    case PickAccounts: return CMemberTreeModel::FromAccounts(config);
    case PickDirectoryUsers: return DirectoryUserTree(log, directory, prompt);
    default: return {};
    }
}

}  // namespace console
