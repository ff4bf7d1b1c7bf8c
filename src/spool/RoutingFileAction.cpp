#include "spool/RoutingFileAction.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "logging/CLogging.h"
#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "platform/TempFile.h"
#include "platform/UniqueFd.h"
#include "spool/AccountSpool.h"

namespace {

namespace fs = std::filesystem;

void LogSend(const CLogging& log, const std::string& text, int level = LogLevelNormal)
{
    log.WriteOldLogEntry(level, LogKindSend, text);
}

// Copies `from` to `to`, never replacing a file there: the bytes go into a temporary file of
// the target folder, which is flushed, closed, renamed to its name and the folder flushed, so
// the copy is complete on disk under its name or not there at all. Works across file systems.
platform::Result<void> CopyNoReplace(const fs::path& from, const fs::path& to, const platform::IFileIo& io)
{
    const platform::UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!source.IsOpen())
        return platform::IoFailure("open", from, errno);
    auto file = platform::TempFile::Create(to.parent_path(), "copy", io);
    if (!file)
        return file.Error();
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(source.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return platform::IoFailure("read", from, errno);
        if (got == 0)
            break;
        if (auto written = file.Value().Write(std::string_view(chunk, static_cast<size_t>(got))); !written)
            return written;
    }
    const std::string name = to.filename().string();
    auto committed = file.Value().CommitNoReplace([&name](int) { return name; }, 1);
    if (!committed)
        return committed.Error();
    return {};
}

// A rename cannot cross file systems (an NFS or CIFS share, another disk), so a move is a
// durable copy first; the source goes only once the copy is complete under its name, and a
// failure before that leaves the source where it was.
platform::Result<void> MoveNoReplace(const fs::path& from, const fs::path& to, const platform::IFileIo& io)
{
    if (auto copied = CopyNoReplace(from, to, io); !copied)
        return copied;
    // The spool keeps an empty "<ID>.routed" of a mail moved away, so a mail left on its server
    // is known as received on the next run instead of being received and delivered again.
    const AccountSpool spool(platform::FolderOf(from).string(), io);
    if (auto recorded = spool.RecordRouted(AccountSpool::IdOfPath(from.string())); !recorded)
        return recorded;
    return platform::RemoveFileDurably(from, io);
}

}  // namespace

void PerformRoutingFileAction(int action, std::string folder, const std::string& path, const CLogging& log,
                              const platform::IFileIo& io)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path target = fs::path(folder) / fs::path(path).filename();
    const std::string what = (action == 1 ? "Move " : "Copy ") + path + " to " + target.string();
    const platform::Result<void> done =
        error ? platform::TemporaryFailure("mkdir(" + folder + "): " + error.message())
              : (action == 1 ? MoveNoReplace(path, target, io) : CopyNoReplace(path, target, io));
    if (!done) {
        LogSend(log, what + " failed: " + done.Error().text, LogLevelError);
        return;
    }
    LogSend(log, what);
}
