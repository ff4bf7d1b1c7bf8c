// UidValidityStore: the UIDVALIDITY of an IMAP account's mailbox as last seen, kept beside the
// account's spool. Mail file IDs of IMAP mails come from their UIDs alone, and a server that
// rebuilds a mailbox starts its UIDs again under a new UIDVALIDITY: a new mail can then get
// the ID of a mail received earlier. When the validity changes, the IDs of the mails the
// spool holds at that moment become "earlier" IDs: their files stand for mails of the old
// mailbox and make no mail of the new one a duplicate. An earlier ID is forgotten once a mail
// of the new mailbox is stored under it (its old files moved aside first).
//
// The store is the file ".uidvalidity" in the spool folder: the validity on the first line,
// the earlier IDs on the lines after it; every change is written durably before it returns.
// One object per run, on one thread.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/Result.h"

class UidValidityStore {
public:
    // The store of the spool folder `folder` (ending with '/'); nothing stored yet when the
    // file does not exist.
    [[nodiscard]] static platform::Result<UidValidityStore> Load(const std::string& folder);

    // The validity stored; empty before the first one.
    const std::string& Validity() const { return m_validity; }
    bool IsEarlier(const std::string& id) const { return m_earlier.count(id) != 0; }

    // Stores `validity` with `earlierIds` as the earlier IDs (none for the first validity seen).
    [[nodiscard]] platform::Result<void> Replace(const std::string& validity, const std::vector<std::string>& earlierIds);
    // Forgets an earlier ID, durably.
    [[nodiscard]] platform::Result<void> ForgetEarlier(const std::string& id);

private:
    explicit UidValidityStore(std::string path) : m_path(std::move(path)) {}
    platform::Result<void> Save() const;

    std::string m_path;
    std::string m_validity;
    std::set<std::string> m_earlier;
};
