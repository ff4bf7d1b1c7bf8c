// DeleteSchedule: a mail left on the server with the moment from which it is to be deleted there.
#pragma once

#include <optional>
#include <string>

#include "platform/Clock.h"

enum DeleteScheduleStatus {
    DeleteScheduleNew = 0,      // not yet in the scheduled-deleting file
    DeleteScheduleStored = 1,   // read from or written to the file
    DeleteScheduleDeleted = 2,  // deleted on the server; dropped from the file at the next save
};

// Format of DeleteSchedule::date, local time. Written and parsed with this format only,
// never through the locale.
inline constexpr const char* kDeleteScheduleDateFormat = "%d.%m.%Y %H:%M:%S";

struct DeleteSchedule {
    std::string ID;    // the mail's file ID, compared without regard to case
    std::string date;  // kDeleteScheduleDateFormat
    int status = DeleteScheduleNew;
};

// Reads a DeleteSchedule::date text; nullopt when it does not have the fixed format.
std::optional<platform::TimePoint> ParseDeleteScheduleDate(const std::string& date);
