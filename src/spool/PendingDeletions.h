// PendingDeletions: the mails of one account that this program asked its server to delete
// (POP3 DELE, IMAP \Deleted, a scheduled deletion) and whose deletion the server has not
// confirmed yet. A POP3 server deletes only when it accepts QUIT, an IMAP server only at the
// expunge; a session that breaks before leaves the mails on the server, though they are in the
// spool already. The next session deletes a recorded mail without downloading it again, so it
// is neither received nor delivered twice.
//
// The record is the file ".pending-deletions" in the account's spool folder, one mail file ID
// per line. Add writes it durably before it returns, so the server may be asked to delete only
// afterwards; Drop removes entries once the server confirmed their deletion or no longer holds
// the mail. One object per run, on one thread.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/Result.h"

class PendingDeletions {
public:
    // The record of the spool folder `folder` (ending with '/'); a missing file is an empty record.
    [[nodiscard]] static platform::Result<PendingDeletions> Load(const std::string& folder);

    bool Contains(const std::string& id) const { return m_ids.count(id) != 0; }
    bool Empty() const { return m_ids.empty(); }
    const std::set<std::string>& Ids() const { return m_ids; }

    // Records `id` durably (nothing to write when it is recorded already).
    [[nodiscard]] platform::Result<void> Add(const std::string& id);
    // Removes the entries for which `done` is true, durably.
    [[nodiscard]] platform::Result<void> Drop(const std::function<bool(const std::string& id)>& done);

private:
    explicit PendingDeletions(std::string path) : m_path(std::move(path)) {}
    platform::Result<void> Save() const;

    std::string m_path;
    std::set<std::string> m_ids;
};
