// The mails an account's spool folder holds by ID, for the IMAP mailbox rebuilt on its server:
// the IDs held when the UIDVALIDITY changed, and moving the files of such an earlier mail
// aside when a mail of the new mailbox gets its ID. Stateless free functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"

// The IDs of the received and the delivered mails in `folder` ("<ID>.mail", "<ID>.send"),
// sorted, each once; none when the folder cannot be read.
std::vector<std::string> HeldMailIds(const std::string& folder);

// Renames the files "<ID>.mail" and "<ID>.send" in `folder` to the first free names
// "<ID>_2.mail", "<ID>_3.mail", ... (never replacing a file) and syncs the folder, so the ID
// names no file afterwards. Ok when there was nothing to move.
[[nodiscard]] platform::Result<void> MoveHeldMailAside(const std::string& folder, const std::string& id);
