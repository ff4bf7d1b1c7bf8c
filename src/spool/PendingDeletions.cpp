/*
 * Keeps the record of deletions asked of a server but not yet confirmed, as a map from server ID
 * to stored ID loaded from the spool's file. Add and Drop change the map and rewrite the whole
 * file through Save; when that write fails they put the old map back, so the object keeps matching
 * the file. The free functions tie the record to the spool's "<ID>.removed" records: such a record
 * is written before a stored mail's file leaves while its deletion waits, and it is forgotten
 * before its entry is dropped.
 */
#include "spool/PendingDeletions.h"

#include <algorithm>
#include <set>
#include <vector>

#include "spool/RecordLines.h"

platform::Result<PendingDeletions> PendingDeletions::Load(const AccountSpool& spool, const CLogging& log)
{
    PendingDeletions record(spool.PendingDeletionsPath(), spool.Io());
    auto lines = ReadRecordLines(record.m_path);
    if (!lines)
        return lines.Error();
    for (const std::string& line : lines.Value()) {
        // A line "A B" gives server ID A and stored ID B; a line without a blank gives the same ID
        // for both.
        const std::size_t blank = line.find(' ');
        const std::string serverId = line.substr(0, blank);
        const std::string storedId = blank == std::string::npos ? serverId : line.substr(blank + 1);
        // A later line with the same server ID replaces an earlier one.
        if (IsRecordedMailId(serverId, record.m_path, log) && IsRecordedMailId(storedId, record.m_path, log))
            record.m_entries[serverId] = storedId;
    }
    return record;
}

std::optional<std::string> PendingDeletions::StoredIdOf(const std::string& serverId) const
{
    const auto found = m_entries.find(serverId);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

bool PendingDeletions::NamesStoredMail(const std::string& storedId) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.second == storedId; });
}

platform::Result<void> PendingDeletions::Add(const std::string& serverId, const std::string& storedId)
{
    // Copied so that a failed write can restore the entries.
    const auto before = m_entries;
    auto [entry, added] = m_entries.try_emplace(serverId, storedId);
    // An entry that already names this stored ID needs no write; try_emplace keeps an existing
    // value, so the assignment below replaces an older stored ID.
    if (!added && entry->second == storedId)
        return {};
    entry->second = storedId;
    auto saved = Save();
    if (!saved)
        m_entries = before;
    return saved;
}

platform::Result<void> PendingDeletions::Drop(const std::function<bool(const std::string& serverId)>& done)
{
    const auto before = m_entries;
    std::erase_if(m_entries, [&](const auto& entry) { return done(entry.first); });
    // Nothing erased means there is nothing to write.
    if (m_entries.size() == before.size())
        return {};
    auto saved = Save();
    if (!saved)
        m_entries = before;
    return saved;
}

platform::Result<void> PendingDeletions::Save() const
{
    std::vector<std::string> lines;
    for (const auto& [serverId, storedId] : m_entries)
        lines.push_back(serverId == storedId ? serverId : serverId + " " + storedId);
    return WriteRecordLines(m_path, lines, *m_io);
}

platform::Result<void> KeepKnownWhileDeletionWaits(const AccountSpool& spool, const std::string& id,
                                                   const CLogging& log)
{
    auto record = PendingDeletions::Load(spool, log);
    if (!record)
        return record.Error();
    return KeepKnownWhileDeletionWaits(spool, record.Value(), id);
}

platform::Result<void> KeepKnownWhileDeletionWaits(const AccountSpool& spool, const PendingDeletions& record,
                                                   const std::string& id)
{
    // Only a stored ID that some entry names needs the record; otherwise nothing is written.
    if (!record.NamesStoredMail(id))
        return {};
    return spool.RecordRemoved(id);
}

platform::Result<void> DropWithRemovedRecords(const AccountSpool& spool, PendingDeletions& record,
                                              const std::function<bool(const std::string& serverId)>& done)
{
    std::set<std::string> kept;
    std::string failures;
    const auto note = [&failures](const std::string& text) { failures += (failures.empty() ? "" : "; ") + text; };
    // Records are forgotten before their entries go, and an entry whose record stays is kept out
    // of the Drop below.
    for (const auto& [serverId, storedId] : record.Entries())
        if (done(serverId))
            if (auto forgotten = spool.ForgetRemoved(storedId); !forgotten) {
                kept.insert(serverId);
                note("the record of the removed mail " + storedId + " stays: " + forgotten.Error().text);
            }
    // done is asked again here, so an entry goes only when it answers true in this call too and
    // its record was forgotten.
    auto dropped = record.Drop([&](const std::string& serverId) { return done(serverId) && kept.count(serverId) == 0; });
    if (!dropped)
        note("the record of unconfirmed deletions was not updated: " + dropped.Error().text);
    if (failures.empty())
        return {};
    // All failures are joined with "; " into a single temporary failure.
    return platform::TemporaryFailure(failures);
}
