#include "spool/UidValidityStore.h"

#include <algorithm>
#include <charconv>

#include "mailbox/IMAPResponse.h"
#include "platform/EpochSeconds.h"
#include "platform/Invariant.h"
#include "spool/RecordLines.h"

namespace {

bool IsBlank(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Line 2 as the store writes it: "0", or the seconds of the change without leading zeros.
bool IsChangeTimeLine(const std::string& text)
{
    // Leading zeros are refused, so a line read back is exactly what Save writes: "0" and "12"
    // pass, "012" and "" do not.
    return text == "0" || (!text.empty() && text[0] != '0' &&
                           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// The moment such a line names; none for "0". A time past the clock's range reads as its end.
std::optional<platform::TimePoint> ChangeTimeOf(const std::string& text)
{
    if (text == "0")
        return std::nullopt;
    long long seconds = 0;
    // On a digits-only line, from_chars fails only on overflow, and that range error maps to the
    // latest time.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return parsed.ec == std::errc::result_out_of_range ? platform::TimePoint::max() : platform::TimeOfSeconds(seconds);
}

// Enough of a line to recognise it; a record of other bytes would fill the admin's line.
constexpr std::size_t kLongestQuote = 40;

std::string Quoted(const std::string& line) { return "\"" + PrintableRecordText(line, kLongestQuote) + "\""; }

}  // namespace

std::variant<UidValidityLines, UidValidityDamage> ParseUidValidityRecord(std::vector<std::string> lines)
{
    // Blank and whitespace-only lines go first, so the line numbers in messages count only lines
    // with content.
    std::erase_if(lines, IsBlank);
    UidValidityLines read;
    // An empty or missing record is no damage; every field stays empty.
    if (lines.empty())
        return read;
    std::string what;
    const auto fault = [&what](const std::string& text) { what += (what.empty() ? "" : ", and ") + text; };
    if (!IsIMAPUid(lines[0]))
        fault("line 1 " + Quoted(lines[0]) + " is no UIDVALIDITY");
    if (lines.size() < 2)
        fault("there is no line 2");
    else if (!IsChangeTimeLine(lines[1]))
        fault("line 2 " + Quoted(lines[1]) + " is neither 0 nor a time in seconds");
    if (!what.empty())
        return UidValidityDamage{what, lines.size() > 1 ? Quoted(lines[1]) : "nothing"};
    read.validity = lines[0];
    read.changedAt = ChangeTimeOf(lines[1]);
    // Lines from the third on are the earlier IDs, checked only in Load.
    read.earlierIds.assign(lines.begin() + 2, lines.end());
    return read;
}

platform::Result<UidValidityStore> UidValidityStore::Load(const AccountSpool& spool, const CLogging& log)
{
    UidValidityStore store(spool.UidValidityPath(), spool.Io());
    auto lines = ReadRecordLines(store.m_path);
    if (!lines)
        return lines.Error();
    auto parsed = ParseUidValidityRecord(std::move(lines).Value());
    if (auto* damage = std::get_if<UidValidityDamage>(&parsed)) {
        store.m_damage = std::move(*damage);
        // A damaged store keeps no validity, and Start and Replace require an undamaged store.
        return store;
    }
    UidValidityLines& read = std::get<UidValidityLines>(parsed);
    store.m_validity = std::move(read.validity);
    store.m_changedAt = read.changedAt;
    // An ID that fails the check is logged and dropped from memory; the file keeps it until the
    // next save.
    for (const std::string& id : read.earlierIds)
        if (IsRecordedMailId(id, store.m_path, log))
            store.m_earlier.insert(id);
    return store;
}

platform::Result<void> UidValidityStore::Start(const std::string& validity)
{
    INVARIANT(!m_damage);
    // The new store has no change time and no earlier IDs, so Start clears both.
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
    INVARIANT(!m_damage);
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
    // An unknown ID changes nothing and writes nothing.
    if (m_earlier.erase(id) == 0)
        return {};
    auto saved = Save();
    // Put back so the object matches the file that is still on disk.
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
