// sendallmails: the delivery run. Every queued mail of every account (the spool's queue, by
// name) goes to the account's SMTP server, one SMTP connection per mail. A delivered mail gets
// the statistics status 200 and the spool marks it sent (then a pending routing file action
// copies or moves it); a mail refused for now (4xx, 421 included, a connection lost in the
// transaction) stays queued and is tried at every run for a day from its first refusal; a mail
// refused for good (5xx) stays while the retry gate counts it (with statistics only); given up,
// it gets the status 400 and moves to BadEmails, and the postmaster's warning mail names it there.
// While the spam-lists file cannot be read, a mail whose attachment pass would ask the attachment
// rule, or for which a routing rule reaches a condition on a list, is not sent: it waits as it is
// (no secured copy, no attempt counted, no warning, its first-refusal record removed) and is
// counted in EngineContext::spamListsHold; the account's other mails go on. So does a mail whose
// attachment pass decided to take parts out but could not store them or its secured copy, and
// a failure line names it and the cause at every run. A mail past the MIME parser's limits,
// whose parts cannot all be judged, is given up at once (BadEmails, the warning mail).
// When a session with an account's server cannot be opened (not reached, not greeted, the
// log-in refused, a 421 greeting, or a 421 after the greeting but before a mail: its line says it
// closed the session), the run's record (EngineContext::smtpStops) stops the server: the accounts
// using it wait for the next run, their mails untouched and uncounted, and no warning mail tries
// it again; the others go on. A mail kept because the server's session broke after it began (cut,
// timed out, a reply out of the protocol), or because the server answered it 421 and closed the
// session, waits too, and the account goes on with its next mail in a new session; but a second
// break in a row by a reply that did not come in time, or a time-out awaiting the end of data's
// reply, stops the server as well. The run ends with one failure line per server that left mails
// waiting: its first trouble, or the cause of its stop (unless an earlier line of the run named
// it), and how many mails wait.
// A mail given up for passing trouble after its day, or one given up that no warning mail told
// of (its server sends none, or none reached a server), is a failure line of its own: the mail,
// its last failure and where it lies now (a mail refused for good is told by its warning mail).
// So is a mail kept whose warning mail reached no server, unless its server's line tells of it,
// and a mail during whose handling memory ran out: it waits as it is, uncounted, for the next run.
// An exception after the server took the mail leaves it delivered: its line says what may not
// have followed (statistics, routing file action, warnings).
//
// Durability: a mail file is renamed only after the server accepted it, first thing after the
// acceptance, and no rename replaces a file, so a process killed at any point leaves every mail
// delivered or still queued (sent once more at most, when killed before the rename). A mail is
// sent only when it takes a rename: before each mail the mail itself is renamed to its check
// name and back (the next run puts back a mail a kill left under that name). A mail that refuses
// is not sent and is reported by its ID (the step's failure); the account's other mails go on.
// A folder that takes no rename at all stops its account's delivery for the run, and so does a
// delivered mail that cannot be marked (reported; the next run sends it only once it takes
// renames again).
// Nothing throws except std::bad_alloc outside a mail's handling. Main thread; the caller keeps a
// second process away.
#pragma once

#include <cstddef>
#include <string>

#include "engine/EngineContext.h"

void sendallmails(EngineContext& context);

// The run of a configuration without any SMTP server: no mail can be delivered. When mails wait
// in the accounts' spools, says so in the send log and reports it as the step's failure.
void ReportMailsWithoutServer(EngineContext& context);

// "1 mail waits", "<n> mails wait".
std::string WaitingMailsText(std::size_t count);

// What became of one queued mail that DeliverQueuedMail tried.
enum class QueuedMailOutcome {
    Delivered,            // accepted: marked sent in the spool, status 200
    DeliveredUnrecorded,  // accepted, status 200, but the spool could not mark it sent: still queued
    Kept,                 // refused, kept queued for another attempt (also when a given-up mail could not leave,
                          // or its attachment pass could not finish: then nothing is counted)
    GivenUp,              // refused for good or out of retries: status 400, out of the queue (BadEmails or ".bad")
    Held,                 // not sent: a rule it needs cannot be judged while the spam-lists file cannot be
                          // read; the file is untouched, nothing counted
    NoConnection,         // nothing was tried: the account's SMTP server could not be reached; the file is untouched
    Unrecordable,         // nothing was tried: the mail (or its whole folder) takes no rename, so its
                          // delivery could not be recorded; the file is queued as before, or under
                          // its check name until the next run puts it back
};

// One queued mail of `account`'s spool, by the run's own steps, over an SMTP
// connection made for it (the console's single-mail delivery). `database`: the statistics
// session to use, empty for the shared one. Nothing throws except std::bad_alloc.
QueuedMailOutcome DeliverQueuedMail(EngineContext& context, CAccounts& account, const std::string& path,
                                    DbConnection database = {});
