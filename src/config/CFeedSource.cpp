/*
 * Converts a feed's stored refresh-rate text to a rate, turns a rate into its download interval
 * and its console text, and copies a feed run's state from one feed to another.
 */
#include "config/CFeedSource.h"

#include "platform/StringTable.h"

namespace kvRSSFramework {

int RefreshRateFromText(const std::string& text)
{
    if (text == "1")
        return RefreshDaily;
    if (text == "2")
        return RefreshEvery5Minutes;
    // Any other text, the empty text included, reads as hourly.
    return RefreshHourly;
}

std::chrono::seconds RefreshInterval(int rate)
{
    switch (rate) {
    case RefreshDaily: return std::chrono::hours(24);
    case RefreshEvery5Minutes: return std::chrono::minutes(5);
    default: return std::chrono::hours(1);
    }
}

void CopyRunState(const CFeedSource& from, CFeedSource& to)
{
    to.ItemKeys = from.ItemKeys;
    to.PendingKeys = from.PendingKeys;
    to.LastCheck = from.LastCheck;
    to.LastDownload = from.LastDownload;
    to.Status = from.Status;
}

std::string RefreshRateDisplayText(int rate)
{
    switch (rate) {
    case RefreshDaily: return platform::LoadString(344);
    case RefreshEvery5Minutes: return platform::LoadString(475);
    case RefreshHourly: return platform::LoadString(478);
    // An unset rate of 0 gets no text.
    default: return {};
    }
}

}  // namespace kvRSSFramework
