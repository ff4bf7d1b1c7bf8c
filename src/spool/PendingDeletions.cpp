#include "spool/PendingDeletions.h"

#include <vector>

#include "spool/RecordLines.h"

platform::Result<PendingDeletions> PendingDeletions::Load(const std::string& folder)
{
    PendingDeletions record(folder + ".pending-deletions");
    auto lines = ReadRecordLines(record.m_path);
    if (!lines)
        return lines.Error();
    record.m_ids.insert(lines.Value().begin(), lines.Value().end());
    return record;
}

platform::Result<void> PendingDeletions::Add(const std::string& id)
{
    if (!m_ids.insert(id).second)
        return {};
    auto saved = Save();
    if (!saved)
        m_ids.erase(id);
    return saved;
}

platform::Result<void> PendingDeletions::Drop(const std::function<bool(const std::string& id)>& done)
{
    const std::set<std::string> before = m_ids;
    std::erase_if(m_ids, done);
    if (m_ids.size() == before.size())
        return {};
    auto saved = Save();
    if (!saved)
        m_ids = before;
    return saved;
}

platform::Result<void> PendingDeletions::Save() const
{
    return WriteRecordLines(m_path, std::vector<std::string>(m_ids.begin(), m_ids.end()));
}
