#include "spool/UidValidityStore.h"

#include "spool/RecordLines.h"

platform::Result<UidValidityStore> UidValidityStore::Load(const std::string& folder)
{
    UidValidityStore store(folder + ".uidvalidity");
    auto lines = ReadRecordLines(store.m_path);
    if (!lines)
        return lines.Error();
    if (lines.Value().empty())
        return store;
    store.m_validity = lines.Value().front();
    store.m_earlier.insert(lines.Value().begin() + 1, lines.Value().end());
    return store;
}

platform::Result<void> UidValidityStore::Replace(const std::string& validity, const std::vector<std::string>& earlierIds)
{
    UidValidityStore next(m_path);
    next.m_validity = validity;
    next.m_earlier.insert(earlierIds.begin(), earlierIds.end());
    auto saved = next.Save();
    if (saved)
        *this = std::move(next);
    return saved;
}

platform::Result<void> UidValidityStore::ForgetEarlier(const std::string& id)
{
    if (m_earlier.erase(id) == 0)
        return {};
    auto saved = Save();
    if (!saved)
        m_earlier.insert(id);
    return saved;
}

platform::Result<void> UidValidityStore::Save() const
{
    std::vector<std::string> lines{m_validity};
    lines.insert(lines.end(), m_earlier.begin(), m_earlier.end());
    return WriteRecordLines(m_path, lines);
}
