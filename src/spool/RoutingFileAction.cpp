#include "spool/RoutingFileAction.h"

#include <filesystem>
#include <system_error>

#include "logging/CLogging.h"
#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "platform/TempFile.h"

namespace {

namespace fs = std::filesystem;

void LogSend(const CLogging& log, const std::string& text, int level = LogLevelNormal)
{
    log.WriteOldLogEntry(level, LogKindSend, text);
}

platform::Result<void> CopyNoReplace(const fs::path& from, const fs::path& to)
{
    auto bytes = platform::ReadFileIfExists(from);
    if (!bytes)
        return bytes.Error();
    if (!bytes.Value())
        return platform::PermanentFailure("copy(" + from.string() + "): no such file");
    auto file = platform::TempFile::Create(to.parent_path(), "copy");
    if (!file)
        return file.Error();
    if (auto written = file.Value().Write(*bytes.Value()); !written)
        return written.Error();
    const std::string name = to.filename().string();
    auto committed = file.Value().CommitNoReplace([&name](int) { return name; }, 1);
    if (!committed)
        return committed.Error();
    return {};
}

}  // namespace

void PerformRoutingFileAction(int action, std::string folder, const std::string& path, const CLogging& log)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path target = fs::path(folder) / fs::path(path).filename();
    const std::string what = (action == 1 ? "Move " : "Copy ") + path + " to " + target.string();
    const platform::Result<void> done =
        error ? platform::TemporaryFailure("mkdir(" + folder + "): " + error.message())
              : (action == 1 ? platform::RenameNoReplace(path, target) : CopyNoReplace(path, target));
    if (!done) {
        LogSend(log, what + " failed: " + done.Error().text, LogLevelError);
        return;
    }
    LogSend(log, what);
}
