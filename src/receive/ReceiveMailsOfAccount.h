// ReceiveMailsOfAccount: receives the mails of one mailbox account (POP3 or IMAP, plain or
// TLS) into the account's spool as queued mails, records each in the transfer log
// and the statistics database, and deletes it on the server or leaves it there. A mail is
// deleted on the server (or registered for a later deletion) only after its file is complete
// on disk; a run killed at any moment leaves each mail on the server, complete in the spool,
// or both. Everything it finds is reported through log lines, transfer-log lines, statistics
// rows and warning mails; nothing throws except what Connect may throw besides its own
// mailbox error. Runs on its caller's thread; the caller checks the account's pull flag.
// While the spam-lists file cannot be read and a MailNotPull rule on one of its lists would be
// judged before the download, the account is not received at all (its mails stay on the server)
// and EngineContext::spamListsHold names it.
#pragma once

#include <chrono>

#include <string>

#include "config/CAccounts.h"
#include "engine/EngineContext.h"
#include "mailbox/CPOP3Connection.h"
#include "statistics/CReporting.h"

// What one run did, for the benchmark and the batch run's figures.
struct ReceiveFigures {
    int mails = 0;                           // stored (bad mails included)
    long long bytes = 0;                     // sizes from the server's listing
    std::chrono::nanoseconds commitTime{0};  // spent making the files durable
};

void ReceiveMailsOfAccount(CAccounts& account, EngineContext& context, ReceiveFigures* figures = nullptr);

// One mail of a session opened and listed elsewhere (the console's mailbox listing), stored by
// the run's own steps: streamed into the spool and committed as a queued mail (never replacing a
// file), recorded in the transfer log and the statistics database (`database`:
// the session to use, empty for the shared one), then deleted in `session` or registered for
// scheduled deleting as the account says. No size limit, header rule or duplicate test applies:
// the caller chose this mail. True when the file is complete on disk.
// Throws: CPOP3Exception (the session's failures), std::invalid_argument (a number outside the
// session's lists).
bool PullMailOfSession(CAccounts& account, EngineContext& context, CPOP3Connection& session, int number,
                       const std::string& id, DbConnection database = {});
