// When the SMTP server first refused a queued mail for now (a 4xx reply, a connection lost in
// the transaction): delivery keeps such a mail for a day from that moment, however long it
// waited before for a server that could not be reached (no attempt at all). The moment is the
// modification time of the mail's empty record AccountSpool::RefusedForNowPath, made durably at
// the first refusal and removed with the mail: when it is delivered, given up, deleted or moved
// between states in the console, moved aside, and before a new mail of its ID is stored (a
// record without its mail is stale and never counts for a later one). Its creation, its
// flushes and its removal go through the IFileIo handed in. Free functions; one delivery run
// per spool at a time (the program's single-instance lock).
#pragma once

#include <string>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/Result.h"

// The moment of the first refusal of the queued mail at `mailPath`; a mail without a record gets
// one dated `now` (and `now` is returned). When the record cannot be made, `now`: the mail is
// then kept for a day from each refusal, never given up early.
platform::TimePoint FirstRefusedForNow(const std::string& mailPath, platform::TimePoint now,
                                       const platform::IFileIo& io);

// Removes the mail's record, if any. Does not sync the folder: the transition that takes the
// mail away does.
[[nodiscard]] platform::Result<void> ForgetRefusedForNow(const std::string& mailPath, const platform::IFileIo& io);
