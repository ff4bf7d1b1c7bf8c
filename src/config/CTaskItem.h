// CTaskItem: a refresh schedule of an RSS feed. Times are seconds since 1970, read as local time.
// The busy flag is set by the RSS run while it processes the feed.
//
// MakeFeedSchedule builds the schedule the RSS list reader gives each feed with a RefreshRate:
// the daily rate checks in steps of 5 minutes (kind 0), the 5-minute rate in steps of 5 minutes
// and every other rate in steps of 59 minutes (kind 1). Today's window runs from the hour and
// minute of the feed's CurrentCheck ("day:hour:minute"; 00:01 when it holds none) to 23:59;
// the next run is the first step of the window after now, or the current minute when a step
// falls on it. CurrentCheckOf gives the "day:hour:minute" text of the next run, which the
// reader stores back into the feed. What decides a download is the feed's LastDownload and
// its rate; the schedule is what the list shows of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"

class CTaskItem {
public:
    CTaskItem() : m_days(7, 0) {}
    virtual ~CTaskItem() = default;

    int64_t NextRun = 0;
    int64_t Interval = 0;  // its local hour and minute are the step between checks
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    int IntervalKind = 0;  // 0 daily, 1 minute rates
    std::string Name;
    int m_bBusy = 0;
    std::vector<int> m_days;
};

std::shared_ptr<CTaskItem> MakeFeedSchedule(int refreshRate, const std::string& currentCheck, platform::TimePoint now);
std::string CurrentCheckOf(const CTaskItem& schedule);
