// Who may use the data folder. The program's files there (configuration, spool, logs, locks)
// must stay usable by the user whose runs read them: root may therefore work only in a folder
// root owns (files it created in another user's folder would be root's, and that user's
// scheduled runs could not open them), and any other user needs the rights to create files in
// it. Stateless; any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

struct Credentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary groups
    std::string name;
};

// The effective user of this process.
Credentials CredentialsOfProcess();
// The user `name` of the user database with its groups; nullopt when there is no such user,
// Temporary when the database could not be read.
[[nodiscard]] Result<std::optional<Credentials>> CredentialsOfUser(const std::string& name);
// The user name of `uid`, its number when the user database has none.
std::string UserNameOf(uid_t uid);

// Ok when `who` may create files in the existing folder `folder`: root only in a folder root
// owns; another user with search rights on every level above it and write and search rights
// on the folder (by the mode bits). The failure text names the folder and, for root, the
// owner to run as.
[[nodiscard]] Result<void> CheckCanUseDataFolder(const Credentials& who, const std::filesystem::path& folder);

}  // namespace platform
