// The run-as account of the scheduled task: a user name of this machine. The task stores no
// password (systemd and cron start the run as that user themselves). Stateless; any thread.
#pragma once

#include <string>

#include "platform/Result.h"

namespace tasks {

// Ok when `user` names an account in the user database (getpwnam_r). Permanent failure for an
// empty name, a name with characters a unit file or cron line cannot carry, or an unknown user;
// Temporary when the user database could not be read.
[[nodiscard]] platform::Result<void> CheckRunAsAccount(const std::string& user);
// CheckRunAsAccount, and the user can create files in the data folder (root only when root
// owns it): a task that runs as anyone else would fail every run.
[[nodiscard]] platform::Result<void> CheckRunAsAccountCanWrite(const std::string& user, const std::string& dataFolder);

}  // namespace tasks
