// ReportMailbox: the mail list's own mailbox session. A listing opens it (ending the one
// before) and leaves it open, so that Pull and Delete reach the listed mails. Ending it sends
// the closing commands (POP3 QUIT, IMAP expunge of the flagged UIDs and LOGOUT), which commits
// the deletions made in it; the destructor ends it too. A session the server dropped or let
// time out is opened again by Reopen, and mails are found by their ID, never by a number of an
// earlier session. Main (UI) thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/CAccounts.h"
#include "config/CMasterConfig.h"
#include "console/model/ReportRow.h"
#include "logging/CLogging.h"
#include "mailbox/CPOP3Connection.h"
#include "platform/Clock.h"

namespace console {

class ReportMailbox {
public:
    ReportMailbox(const CMasterConfig& config, const CLogging& log, const platform::IClock& clock);
    ~ReportMailbox();
    ReportMailbox(const ReportMailbox&) = delete;
    ReportMailbox& operator=(const ReportMailbox&) = delete;

    // Ends an open session with its closing commands; a refusal is logged to the receive log.
    void End();
    // Opens a new session for `account` and lists its mails (count, sizes, unique IDs).
    // Throws: CPOP3Exception.
    void Reopen(const CAccounts& account);
    bool IsOpen() const;

    // Opens a new session and hands on a row (status not set) for every mail whose header
    // matches `search` (empty: every mail; else found in sender, receiver or subject, letter
    // case ignored). Throws: CPOP3Exception; the rows handed on so far stay with the caller.
    void List(const CAccounts& account, const std::string& search, const std::function<void(ReportRow)>& add);

    // The number of the mail of `id` in the open session; 0 when no mail has it.
    int NumberOf(const CAccounts& account, const std::string& id);
    CPOP3Connection& Session() { return *m_session; }
    bool IsImap() const { return m_bImap; }

private:
    void ListHeader(const CAccounts& account, int number, const std::string& search,
                    const std::function<void(ReportRow)>& add);
    std::string IdOf(const CAccounts& account, int number);

    const CMasterConfig& m_config;
    const CLogging& m_log;
    const platform::IClock& m_clock;
    std::unique_ptr<CPOP3Connection> m_session;
    bool m_bImap = false;
};

// True when the lower-case `search` occurs in the lower-case sender, receiver or subject.
bool MatchesSearch(const ReportRow& row, const std::string& search);

}  // namespace console
