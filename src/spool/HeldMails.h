// The mails an account's spool holds by ID, for an IMAP mailbox rebuilt on its server: the IDs
// held when the UIDVALIDITY changed, and moving the files of such an earlier mail aside when a
// mail of the new mailbox gets its ID. The IDs cover the files AccountSpool::HoldsMail counts;
// moved aside are the files a new mail's own would meet (its ".mail" and its ".send").
// Stateless free functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"
#include "spool/AccountSpool.h"

// The IDs of the mails the spool holds in any state (waiting, delivered, given up, routed away),
// sorted, each once; none when the folder cannot be read.
std::vector<std::string> HeldMailIds(const AccountSpool& spool);

// Renames the mail's files "<ID>.mail" and "<ID>.send" to the first free names "<ID>_2.mail",
// "<ID>_3.mail", ... (never replacing a file) and syncs the folder, so the ID names no file
// afterwards. Ok when there was nothing to move.
[[nodiscard]] platform::Result<void> MoveHeldMailAside(const AccountSpool& spool, const std::string& id);
