// ReportFile: creates the crash report file in the report folder under its time-stamped name
// "<YYYY>_<MM>_<DD>_<hh>_<mm>_<ss>_<ms>__<executable><extension>" (for example ".exception").
// The file is created exclusively, without following a link, mode 0600; when the name exists a
// suffix "_1", "_2", ... is added. A folder that anybody may write to without the sticky bit is
// refused, because another user could swap files in it. Async-signal-safe (open, openat, fstat).
#pragma once

#include <cstddef>

#include "crashreport/CrashState.h"

namespace crashreport {

// Local calendar time of the crash, computed without the C library's time-zone code.
struct CrashTime {
    int year, month, day, hour, minute, second, millisecond;
    bool operator==(const CrashTime&) const = default;
};

CrashTime CurrentLocalTime();
CrashTime CalendarTime(long long secondsSinceEpoch, int millisecond);

// The open file (or -1) and the path it got.
struct CreatedFile {
    int fd = -1;
    char path[kPathCapacity] = {};
};

// `writeThrough` opens the file with O_DSYNC, so every line reaches the disk before the next.
void CreateReportFile(const char* directory, const CrashTime& when, const char* executableName,
                      const char* extension, bool writeThrough, CreatedFile& file);

}  // namespace crashreport
