// When the SMTP server first refused a queued mail for now (a 4xx reply, a connection lost in
// the transaction): delivery keeps such a mail for a day from that moment, however long it
// waited before for a server that could not be reached (no attempt at all). The moment is the
// modification time of the mail's empty record AccountSpool::RefusedForNowPath, made at the
// first refusal and removed when the mail leaves the queue. Free functions; one delivery run
// per spool at a time (the program's single-instance lock).
#pragma once

#include <string>

#include "platform/Clock.h"

// The moment of the first refusal of the queued mail at `mailPath`; a mail without a record gets
// one dated `now` (and `now` is returned). When the record cannot be made, `now`: the mail is
// then kept for a day from each refusal, never given up early.
platform::TimePoint FirstRefusedForNow(const std::string& mailPath, platform::TimePoint now);

// Removes the mail's record, if any (delivered, given up).
void ForgetRefusedForNow(const std::string& mailPath);
