// SubmitItem: the mail of one feed item over one SMTP server entry (open a session, one mail
// transaction, QUIT), and what its outcome means for the item:
//   Accepted                the server took the mail (250 after the end of data);
//   RefusedForGood          a 5xx to the end of the data: the item is not offered again, in
//                           this run or later;
//   DestinationRefused      a 5xx to RCPT TO: the feed's destination is refused, not the item,
//                           which stays new (and goes nowhere else in this run);
//   NotTaken                any other failure once RCPT TO was sent (a 4xx, a 5xx to DATA, a
//                           session that broke before the end of its data): the item stays new
//                           and is not offered to another server in this run;
//   Unanswered              its data ended and no reply came (a time-out, a reply too slow or
//                           out of the protocol, a close): the server may have taken it, so it is
//                           not offered to another server in this run, and the send counts as
//                           one whose answer was not recorded (PendingKeys.h);
//   NotOpened               the server could not be reached, greeted or logged in to, or it
//                           was stopped for the run before;
//   RefusedBeforeRecipient  it answered MAIL FROM with 4xx or 5xx, or the session broke there:
//                           nothing of the item went, another server may take it.
// The run's record of stopped servers (EngineContext::smtpStops) is asked before the session and
// told how it ended, so an entry that could not be opened, or whose sessions keep timing out,
// costs the run one attempt, whatever step or feed meets it next.
// Writes the attempt's line to the RSS log (the CSMTPConnection writes its protocol lines to the
// send log). Nothing is thrown. Main thread; blocks for the session.
#pragma once

#include <functional>
#include <string>

#include "config/CSMTPConfig.h"
#include "engine/EngineContext.h"
#include "smtp/SmtpTransaction.h"

class CSMTPMessage;

namespace kvRSSFramework {

enum class ItemOutcome {
    Accepted,
    RefusedForGood,
    DestinationRefused,
    NotTaken,
    Unanswered,
    NotOpened,
    RefusedBeforeRecipient
};

struct ItemAttempt {
    ItemOutcome outcome = ItemOutcome::NotOpened;
    // The server's reply or why the session failed, on one line; empty when Accepted.
    std::string reply;
    // The entry's index when the run stopped it (before or by this attempt), else -1. The run's
    // words for the stop (SmtpServerStops::TellStop) are taken only by the line that says them,
    // so a stop no line names is told at the end of the run.
    int stoppedEntry = -1;
};

// What a mail transaction that failed in `step` with the reply `replyCode` (0: no reply, the
// session broke) means for the item.
ItemOutcome ClassifyItemFailure(SmtpStep step, int replyCode);

// The mail over entry `index` of the configuration's server list. `settled` is called once the
// server accepted the item or refused it for good, before the session's QUIT: the item is
// recorded then, so a run stopped while QUIT waits for its answer does not mail it again.
ItemAttempt SubmitItem(const EngineContext& context, int index, const CSMTPMessage& message,
                       const std::function<void()>& settled);

}  // namespace kvRSSFramework
