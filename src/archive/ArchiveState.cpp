/*
 * Keeps a run's last time and first-run flag as two registry values. A value that is missing or of
 * the wrong type reads as absent, but a failed read is a failure.
 */
#include "archive/ArchiveState.h"

#include "util/Text.h"

namespace kvArchive {

std::uint32_t StoredSeconds(platform::TimePoint when)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    // Only the low 32 bits are kept: 2^32 + 5 seconds is stored as 5.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds) & 0xFFFFFFFFu);
}

platform::Result<ArchiveState> ArchiveStateStore::Read() const
{
    const auto lastTime = m_store.ReadValue(m_keyPath, m_names.lastTime);
    if (!lastTime)
        return lastTime.Error();
    const auto firstRun = m_store.ReadValue(m_keyPath, m_names.firstRunDone);
    if (!firstRun)
        return firstRun.Error();
    ArchiveState state;
    // A value of another type is ignored, as if it were missing.
    if (lastTime.Value())
        if (const auto* seconds = std::get_if<std::uint32_t>(&*lastTime.Value()))
            state.lastTime = *seconds;
    if (firstRun.Value())
        if (const auto* text = std::get_if<std::string>(&*firstRun.Value()))
            state.firstRunDone = util::EqualsNoCase(*text, "TRUE");
    return state;
}

platform::Result<void> ArchiveStateStore::StoreRun(platform::TimePoint runTime) const
{
    // The time is written first, and a failure there leaves the first-run flag unwritten.
    if (auto written = m_store.WriteValue(m_keyPath, m_names.lastTime, StoredSeconds(runTime)); !written)
        return written;
    return m_store.WriteValue(m_keyPath, m_names.firstRunDone, std::string("TRUE"));
}

}  // namespace kvArchive
