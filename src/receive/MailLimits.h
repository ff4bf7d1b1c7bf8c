// The two limits of a receive run, the same for every account: the size limit holds back
// mails at or above a size while inside a daily time window (the mail stays on the server
// untouched); the mail-count limit ends an account's mailbox loop after a number of stored
// mails. The POP3 and IMAP sequences apply them in slightly different forms (log lines,
// warnings, when the count is tested), chosen by MailboxKind.
// The time is read from the context's clock. A window text whose hour or minute is out of
// range is logged and treated as malformed (the mail is held back); nothing here throws
// except std::bad_alloc. Warning mails go through the caller's callback, which applies the
// run's warning gate. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/EngineContext.h"
#include "platform/Clock.h"
#include "receive/MailboxKind.h"

class CLogging;

// Sends a warning mail with this subject and first text, when the run's gate allows it.
using LimitWarning = std::function<void(const std::string& subject, const std::string& firstText)>;

enum class SizeLimitWindow { Open, Closed, Malformed };

// The daily window from `from` to `to` ("HH:MM[:SS]", seconds ignored) at `now`: open when the
// local time is strictly after the start and strictly before the end, to the second. A window
// whose start is after its end crosses midnight. Texts without a ':' after at least one
// character are malformed; an hour outside 0-23 or a minute outside 0-59 is malformed too and
// logged to the receive log.
SizeLimitWindow TestSizeLimitWindow(const std::string& from, const std::string& to, platform::TimePoint now,
                                    const CLogging& log);

// The size limit for mail `mailNumber` of `size` bytes: true when the mail is to be downloaded.
// `mailId` names the mail in the POP3 warning ("Mail exceeds size limit"); IMAP sends none.
bool SizeLimitAllowsDownload(const EngineContext& context, MailboxKind kind, int mailNumber, std::uint64_t size,
                             const std::string& mailId, const LimitWarning& warn);

// The mail-count limit after mail `mailNumber` of `mailCount`, with `receivedCount` mails
// stored in this run: true when the mailbox loop ends. POP3 ends only while mails remain and
// sends "Mail pull limit reached"; IMAP ends also after the last mail and sends nothing.
bool MailCountLimitEndsLoop(const EngineContext& context, MailboxKind kind, int mailNumber, int mailCount,
                            int receivedCount, const LimitWarning& warn);
