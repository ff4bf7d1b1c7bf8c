// "View log file...": today's log file of a log kind, opened with the desktop's text viewer.
// Main thread only.
#pragma once

#include <string>

#include "console/model/ConsoleServices.h"
#include "platform/Result.h"

class CLogging;

namespace console {

// The full path of today's file of `logKind` in the data folder's "Logs" folder (created when
// missing). Fails with "Invalid log type." for a kind without a file and with "Log file not
// existing: <path>" when nothing was logged today.
[[nodiscard]] platform::Result<std::string> TodaysLogFile(const CLogging& log, int logKind);

// Opens the file of TodaysLogFile, or shows why it cannot.
void ViewLogFile(const CLogging& log, int logKind, Prompt& prompt, Launcher& launcher);

}  // namespace console
