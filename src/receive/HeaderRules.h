// ApplyHeaderRules: judges the routing rules of the configuration on the header of one mail
// before it is downloaded, so a rule whose template says MailNotPull keeps the mail on the
// server. Every rule is judged and logged (rules of other distribution types change nothing
// here). Returns false when a MailNotPull rule applied, or could not be judged (its list cannot
// be read): the caller then leaves the mail on the server; true otherwise. Logs to the receive
// and send logs at level 1; nothing throws except std::bad_alloc. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/EngineContext.h"
#include "receive/MailboxKind.h"

// `headerBytes`: the header as fetched (TOP n 0 or the IMAP header fetch), possibly empty.
// `size`: the mail's size in bytes from the server's listing.
bool ApplyHeaderRules(const EngineContext& context, MailboxKind kind, const std::string& headerBytes,
                      std::uint64_t size);
