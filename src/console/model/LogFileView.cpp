/*
 * Finds today's log file for a log kind and opens it. TodaysLogFile checks the kind and that the
 * file exists; ViewLogFile either hands the path to the launcher or shows the failure text.
 */
#include "console/model/LogFileView.h"

#include <filesystem>
#include <system_error>

#include "logging/CLogging.h"

namespace console {

platform::Result<std::string> TodaysLogFile(const CLogging& log, int logKind)
{
    // A negative kind is not passed to the logger and fails as an invalid type, just like a kind
    // whose path comes back empty.
    const std::string path = logKind < 0 ? std::string() : log.TodaysLogFilePath(logKind);
    if (path.empty())
        return platform::PermanentFailure("Invalid log type.");
    std::error_code error;
    // A folder that cannot be made shows up as the missing file below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!std::filesystem::exists(path, error))
        return platform::PermanentFailure("Log file not existing: " + path);
    return path;
}

void ViewLogFile(const CLogging& log, int logKind, Prompt& prompt, Launcher& launcher)
{
    const auto file = TodaysLogFile(log, logKind);
    if (!file) {
        prompt.Show(file.Error().text, PromptIcon::Exclamation);
        return;
    }
    launcher.Open(file.Value());
}

}  // namespace console
