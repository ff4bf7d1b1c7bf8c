// The mails an account's spool holds by ID, for an IMAP mailbox rebuilt on its server: the IDs
// held when the UIDVALIDITY changed (their files move aside through AccountSpool::MoveMailAside
// when a mail of the new mailbox gets the ID). The IDs cover the files AccountSpool::HoldsMail
// counts. A stateless free function; any thread.
#pragma once

#include <string>
#include <vector>

#include "spool/AccountSpool.h"

// The IDs of the mails the spool holds in any state (waiting, delivered, given up, routed away),
// sorted, each once; none when the folder cannot be read.
std::vector<std::string> HeldMailIds(const AccountSpool& spool);
