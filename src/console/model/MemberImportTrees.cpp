#include "console/model/MemberImportTrees.h"

#include "config/CMasterConfig.h"
#include "directory/CActiveDirManager.h"

namespace console {

namespace {

constexpr const char* kDirectoryUnreadable = "The directory could not be read: ";
constexpr int kConnectTimeoutDefault = 10;
constexpr int kConnectTimeoutMost = 60;

}  // namespace

DirectorySettings DirectorySettingsOf(const CMasterConfig& config)
{
    DirectorySettings settings;
    settings.dnsDomain = config.m_strDnsDomain;
    const int configured = config.connecttimeout;
    // No wait at all would fail every question, a long one would hold the console.
    const bool usable = configured >= 1 && configured <= kConnectTimeoutMost;
    settings.timeout = std::chrono::seconds(usable ? configured : kConnectTimeoutDefault);
    if (!usable)
        settings.notice = "connecttimeout " + std::to_string(configured) + " is not within 1-" +
                          std::to_string(kConnectTimeoutMost) + " s; " + std::to_string(kConnectTimeoutDefault) +
                          " s used";
    return settings;
}

CMemberTreeModel DirectoryUserTree(const CLogging& log, const DirectorySettings& settings, Prompt& prompt)
{
    CActiveDirManager manager(log, settings);
    std::vector<ImportedADUsers> users;
    const std::string notice = settings.notice.empty() ? std::string() : "\n(" + settings.notice + ")";
    // The manager has logged the failure; the user is told why the list stays empty. Its
    // texts carry the server's answer and the URI, never the bind password.
    if (!manager.LoadADSI() || manager.ImportADUsers(users) != CActiveDirManager::ImportDone ||
        !manager.LastError().empty()) {
        prompt.Show(kDirectoryUnreadable + manager.LastError() + notice, PromptIcon::Exclamation);
        return {};
    }
    if (!settings.notice.empty())
        prompt.Show("The directory was read; " + settings.notice + ".", PromptIcon::Information);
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
