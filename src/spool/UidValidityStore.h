// UidValidityStore: the UIDVALIDITY of an IMAP account's mailbox as last seen, kept beside the
// account's spool. Mail file IDs of IMAP mails come from their UIDs alone, and a server that
// rebuilds a mailbox starts its UIDs again under a new UIDVALIDITY: a new mail can then get
// the ID of a mail received earlier. When the validity changes, the IDs of the mails the
// spool holds at that moment become "earlier" IDs: their files stand for mails of the old
// mailbox and make no mail of the new one a duplicate. An earlier ID is forgotten once a mail
// of the new mailbox is stored under it (its old files moved aside first). The time of the
// change parts the statistics rows the same way: rows pulled before it are no duplicates.
//
// The store is the file ".uidvalidity" in the spool folder: the validity on the first line,
// the time of the change (seconds since 1970, 0 for none; a time beyond the clock's range reads
// as its end) on the second, the earlier IDs on the lines after it (one that is no plain mail
// ID is skipped with a log line); every change is written durably, through the spool's
// IFileIo, before it returns. A file of no lines but blank ones stores nothing yet. A record
// whose first two lines are not what the store writes is damaged: read as another validity it
// would pass an unchanged mailbox off as rebuilt (every mail received again), read as none it
// would hide a rebuild. Such a store holds nothing and is never written; its owner stops.
// One object per run, on one thread.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/Result.h"
#include "spool/AccountSpool.h"

class CLogging;

// The lines of a record that is not damaged.
struct UidValidityLines {
    std::string validity;  // empty: nothing stored yet
    std::optional<platform::TimePoint> changedAt;
    std::vector<std::string> earlierIds;  // as they stand, not checked yet
};

// What makes a record damaged, in the words a line for the admin uses.
struct UidValidityDamage {
    std::string what;         // e.g. "line 1 \"4x\" is no UIDVALIDITY, and there is no line 2"
    std::string secondLine;   // what line 2 reads, quoted and printable; "nothing" without one
};

// The record's non-empty lines (ReadRecordLines) as the store takes them. Line 1 must be a
// validity as a server sends it (IsIMAPUid) and line 2 "0" or a whole number of seconds above
// 0 without leading zeros; lines of blanks only count as none.
std::variant<UidValidityLines, UidValidityDamage> ParseUidValidityRecord(std::vector<std::string> lines);

class UidValidityStore {
public:
    // The store of `spool`; nothing stored yet when the file does not exist. Skipped lines are
    // logged to `log`. A damaged record loads as a store that says so (Damage).
    [[nodiscard]] static platform::Result<UidValidityStore> Load(const AccountSpool& spool, const CLogging& log);

    // The record's path.
    const std::string& Path() const { return m_path; }
    // Set when the record is damaged: the store then holds nothing, and Start and Replace must
    // not be called (they would overwrite what the admin has to mend).
    const std::optional<UidValidityDamage>& Damage() const { return m_damage; }

    // The validity stored; empty before the first one.
    const std::string& Validity() const { return m_validity; }
    bool IsEarlier(const std::string& id) const { return m_earlier.count(id) != 0; }
    // When the validity last changed; none before a change was seen.
    std::optional<platform::TimePoint> ChangedAt() const { return m_changedAt; }

    // Stores `validity` as the first one seen: nothing before it is earlier.
    [[nodiscard]] platform::Result<void> Start(const std::string& validity);
    // Stores `validity` as changed at `when`, with `earlierIds` as the earlier IDs.
    [[nodiscard]] platform::Result<void> Replace(const std::string& validity, platform::TimePoint when,
                                                 const std::vector<std::string>& earlierIds);
    // Forgets an earlier ID, durably.
    [[nodiscard]] platform::Result<void> ForgetEarlier(const std::string& id);

private:
    UidValidityStore(std::string path, const platform::IFileIo& io) : m_path(std::move(path)), m_io(&io) {}
    platform::Result<void> Save() const;

    std::string m_path;
    const platform::IFileIo* m_io;
    std::string m_validity;
    std::optional<platform::TimePoint> m_changedAt;
    std::set<std::string> m_earlier;
    std::optional<UidValidityDamage> m_damage;
};
