#include "spool/UidValidityStore.h"

#include <charconv>

#include "platform/EpochSeconds.h"
#include "spool/RecordLines.h"

namespace {

std::optional<platform::TimePoint> ChangeTimeOf(const std::string& text)
{
    long long seconds = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || seconds <= 0)
        return std::nullopt;
    return platform::TimeOfSeconds(seconds);
}

}  // namespace

platform::Result<UidValidityStore> UidValidityStore::Load(const AccountSpool& spool, const CLogging& log)
{
    UidValidityStore store(spool.Folder() + ".uidvalidity", spool.Io());
    auto lines = ReadRecordLines(store.m_path);
    if (!lines)
        return lines.Error();
    const std::vector<std::string>& read = lines.Value();
    if (read.empty())
        return store;
    store.m_validity = read[0];
    if (read.size() > 1)
        store.m_changedAt = ChangeTimeOf(read[1]);
    for (std::size_t line = 2; line < read.size(); ++line)
        if (IsRecordedMailId(read[line], store.m_path, log))
            store.m_earlier.insert(read[line]);
    return store;
}

platform::Result<void> UidValidityStore::Start(const std::string& validity)
{
    UidValidityStore next(m_path, *m_io);
    next.m_validity = validity;
    auto saved = next.Save();
    if (saved)
        *this = std::move(next);
    return saved;
}

platform::Result<void> UidValidityStore::Replace(const std::string& validity, platform::TimePoint when,
                                                 const std::vector<std::string>& earlierIds)
{
    UidValidityStore next(m_path, *m_io);
    next.m_validity = validity;
    // Whole seconds, as the statistics rows keep their times.
    next.m_changedAt = std::chrono::floor<std::chrono::seconds>(when);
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
    const long long seconds =
        m_changedAt ? std::chrono::duration_cast<std::chrono::seconds>(m_changedAt->time_since_epoch()).count() : 0;
    std::vector<std::string> lines{m_validity, std::to_string(seconds)};
    lines.insert(lines.end(), m_earlier.begin(), m_earlier.end());
    return WriteRecordLines(m_path, lines, *m_io);
}
