// CTaskItem: a refresh schedule of an RSS feed. Times are seconds since 1970, read as local time.
// The busy flag is set by the RSS run while it processes the feed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
