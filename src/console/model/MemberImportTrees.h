// What the member dialogs show: the multiple pick's tree for its mode (0: the configured accounts
// with their members, 1: the directory's users, any other: nothing), the directory users read
// through CActiveDirManager, and the directory settings the console takes from the
// configuration. A directory that cannot be read is said through Prompt (with the cause, never
// a password) and gives an empty tree, so the user is not left with a silently empty list; an
// empty directory is simply an empty tree. A connection time-out used in place of a configured
// one out of range is told too. The configuration is only read.
// Main (UI) thread only; the directory lookup blocks for at most the settings' time-out per
// wait, their connect time until a server is logged in to, and their search time after that.
#pragma once

#include "console/model/CMemberTreeModel.h"
#include "console/model/ConsoleServices.h"
#include "directory/DirectorySettings.h"

class CLogging;
class CMasterConfig;

namespace console {

enum MultiPickMode : int { PickAccounts = 0, PickDirectoryUsers = 1 };

// The machine's DNS domain as the configuration holds it and the connection time-out
// `connecttimeout` (seconds; 0 or out of 1-60 reads as 10, and the settings' notice says so);
// no server of its own, so the domain's directory servers are searched.
DirectorySettings DirectorySettingsOf(const CMasterConfig& config);

// The directory users' mail addresses as top-level entries, in the directory's order.
CMemberTreeModel DirectoryUserTree(const CLogging& log, const DirectorySettings& settings, Prompt& prompt);

CMemberTreeModel MultiPickTree(int mode, const CMasterConfig& config, const CLogging& log,
                               const DirectorySettings& directory, Prompt& prompt);

}  // namespace console
