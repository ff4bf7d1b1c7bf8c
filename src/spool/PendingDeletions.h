// PendingDeletions: the mails of one account that this program asked its server to delete
// (POP3 DELE, IMAP \Deleted, a scheduled deletion) and whose deletion the server has not
// confirmed yet. A POP3 server deletes only when it accepts QUIT, an IMAP server only at the
// expunge; a session that breaks before leaves the mails on the server, though they are in the
// spool already. The next session deletes a recorded mail without downloading it again, so it
// is neither received nor delivered twice.
//
// An entry names the mail by the ID its unique ID on the server gives, and the ID it is stored
// under (another one when it was received again as a duplicate under a new ID): the mail may
// be deleted unread only while the spool or the statistics database holds it under that one.
// Whatever takes a stored mail's file out of the spool while its deletion waits leaves the
// spool's record of it first (KeepKnownWhileDeletionWaits), so it is still held.
// The record is the file ".pending-deletions" in the account's spool folder, one entry per line
// ("<server ID>" or "<server ID> <stored ID>"); a line whose IDs are no plain mail IDs is
// skipped with a log line (and gone at the next rewrite), so a torn or damaged record never
// names a file to delete a mail by. Add writes it durably before it returns, so the
// server may be asked to delete only afterwards (or the mail stored only afterwards); Drop
// removes entries once the server confirmed their deletion or no longer holds the mail. One
// object per run, on one thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/FileIo.h"
#include "platform/Result.h"
#include "spool/AccountSpool.h"

class CLogging;

class PendingDeletions {
public:
    // The record of `spool`, written through the spool's IFileIo; a missing file is an empty
    // record. Skipped lines are logged to `log`.
    [[nodiscard]] static platform::Result<PendingDeletions> Load(const AccountSpool& spool, const CLogging& log);

    bool Empty() const { return m_entries.empty(); }
    // The ID the mail of `serverId` is stored under, when it is recorded.
    std::optional<std::string> StoredIdOf(const std::string& serverId) const;
    // True when some entry names `storedId` as the ID its mail is stored under.
    bool NamesStoredMail(const std::string& storedId) const;
    // Server ID -> stored ID.
    const std::map<std::string, std::string>& Entries() const { return m_entries; }

    // Records the mail durably (nothing to write when it is recorded so already).
    [[nodiscard]] platform::Result<void> Add(const std::string& serverId, const std::string& storedId);
    // Removes the entries whose server ID `done` is true for, durably.
    [[nodiscard]] platform::Result<void> Drop(const std::function<bool(const std::string& serverId)>& done);

private:
    PendingDeletions(std::string path, const platform::IFileIo& io) : m_path(std::move(path)), m_io(&io) {}
    platform::Result<void> Save() const;

    std::string m_path;
    const platform::IFileIo* m_io;
    std::map<std::string, std::string> m_entries;
};

// Called before the file of the stored mail `id` leaves `spool` (archived with deletion, deleted
// in the console): when the mail's deletion on its server waits, leaves the spool's record
// "<ID>.removed" durably, so the next session still knows the mail as stored and deletes it on
// the server unread instead of receiving it again. Ok when no deletion of it waits; a failure
// means the file must stay. Skipped lines of the record are logged to `log`.
[[nodiscard]] platform::Result<void> KeepKnownWhileDeletionWaits(const AccountSpool& spool, const std::string& id,
                                                               const CLogging& log);
// The same with the spool's record loaded already, for many files of one spool.
[[nodiscard]] platform::Result<void> KeepKnownWhileDeletionWaits(const AccountSpool& spool,
                                                               const PendingDeletions& record, const std::string& id);

// Removes the entries of `record` that `done` is true for (the server confirmed the deletion,
// or the mailbox they name is gone), each together with the record "<ID>.removed" its stored
// mail left: the record goes first, so a run killed in between keeps the entry, never a record
// of a mail whose deletion waits no more. An entry whose record cannot go stays. The failure
// names each record that stays, and the spool's record of deletions when it cannot be written.
[[nodiscard]] platform::Result<void> DropWithRemovedRecords(const AccountSpool& spool, PendingDeletions& record,
                                                            const std::function<bool(const std::string& serverId)>& done);
