// Mail file IDs: the 32 upper-case hexadecimal digits that name a received mail's spool files
// ("<ID>.mail", "<ID>.send", "<ID>.bad") and its statistics row. Stateless free functions;
// any thread.
//
// The same mail on the server gets the same ID on every run, so a mail left there is known as
// received: a unique ID of 3 or more characters gives the MD5 digest of the unique ID (the
// names earlier versions gave, so their spools stay valid); a shorter one (IMAP UIDs below
// 100, short UIDLs) gives the digest of the account name and the unique ID, which cannot
// collide with a digest of a bare unique ID of another account's mail by chance. Only a mail
// whose server gives no unique ID at all gets a random ID.
#pragma once

#include <functional>
#include <string>

#include "platform/Clock.h"
#include "spool/AccountSpool.h"

std::string MakeMailFileId(const std::string& accountName, const std::string& uniqueId,
                           const platform::IClock& clock);

// True for 32 hexadecimal digits, the only IDs that may become part of a path.
bool IsMailFileId(const std::string& id);

// A random ID that names no mail of `spool` and that `isKnown` (the statistics database) does
// not know; gives up after a bounded number of draws (empty result), which only a broken
// random source can cause.
std::string NewFreeMailFileId(const AccountSpool& spool, const std::function<bool(const std::string&)>& isKnown,
                              const platform::IClock& clock);
