// SmtpServerStops: the SMTP server entries of one run (by index in the configuration's server
// list) that are not to be tried again in it, and why. An entry stops when a session with it
// could not be opened (not reached, not greeted, log-in refused: another attempt minutes later
// would only wait and fail again), after the second of its sessions in a row that broke because
// a reply did not come in time or what was sent was not taken in time, or at once when the reply to a mail's end of data did not come
// in time. Delivery, warning mails and the RSS step ask it before they open a session
// (IsStopped) and tell it how each attempt ended (NotOpened, SessionEnded), so a failing server
// costs a run one attempt or two, not one per mail and per warning mail.
// Each stop's cause is said once among the run's failure lines: by the first line that names the
// entry (TellStop), else at the end of the run (TakeUntold).
// It also remembers the entries whose QUIT went unanswered within the wait (a server that takes
// every mail and never says goodbye): their later sessions in the run send QUIT and close
// without waiting (AwaitsQuitReply), so such a server costs a run one wait, not one per mail,
// warning mail and feed item. Sessions tell it how their QUIT ended (QuitEnded).
// Entries are the indexes of the configuration's server list: two entries that name one host
// and port are two servers here.
// A plain value: one per run, on the run's thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "smtp/CSMTPConnection.h"

class SmtpServerStops {
public:
    // Whether entry `index` is stopped for this run: no session is to be opened with it.
    bool IsStopped(int index) const;
    // A session with entry `index` could not be opened; `label` names the entry ("SMTP server
    // 'mail' (mail.example.test:25)"), `cause` says why ("no greeting within 60 s"). Stops it.
    void NotOpened(int index, const std::string& label, const std::string& cause);
    // A session with entry `index` that was open has ended, broken `how` for `reason` (as
    // CSMTPConnection::BreakKind and BreakReason tell): a break by a reply that did not come in
    // time, or by a send the server did not take in time, counts, and the second in a row stops the entry (the first, at the reply to the end
    // of data); a session that did not break starts the count anew; any other break leaves it.
    // True when the entry is stopped now.
    bool SessionEnded(int index, const std::string& label, SmtpBreak how, const std::string& reason);
    // The stopped entry for a failure line: its label and cause the first time, afterwards its
    // label and that it is stopped for this run. Empty for an entry that is not stopped.
    std::string TellStop(int index);
    // The stopped entry's label and cause, as its first telling has them, without telling it;
    // empty for an entry that is not stopped.
    std::string StopText(int index) const;
    // Every stop not told yet, as TellStop tells it, in the order of the entries.
    std::vector<std::string> TakeUntold();

    // Whether a session with entry `index` waits for the answer to its QUIT: not once a QUIT of
    // the entry went unanswered in this run.
    bool AwaitsQuitReply(int index) const;
    // A session with entry `index` (named `label`) has ended with QUIT. `unanswered`: why its
    // answer did not come in time, as CSMTPConnection::UnansweredQuit tells it (empty: it came,
    // or none was waited for); then the entry's later sessions do not wait for it. Returns the
    // line that says so the first time for the entry in the run, for the log of the step that
    // met it; empty otherwise.
    std::string QuitEnded(int index, const std::string& label, const std::string& unanswered);

private:
    struct Entry {
        int timeOutsInARow = 0;
        bool stopped = false;
        bool told = false;
        bool quitUnanswered = false;
        std::string label;
        std::string cause;
    };
    void Stop(Entry& entry, const std::string& label, const std::string& cause);

    std::map<int, Entry> m_entries;
};
