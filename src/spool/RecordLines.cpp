#include "spool/RecordLines.h"

#include <cerrno>
#include <sstream>
#include <unistd.h>

#include "platform/DurableFile.h"

namespace {

// An empty record is no file: the folder holds only what is still to do.
platform::Result<void> RemoveRecord(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT)
            return {};
        return platform::IoFailure("unlink", path, errno);
    }
    return platform::SyncDirectory(platform::FolderOf(path));
}

}  // namespace

platform::Result<std::vector<std::string>> ReadRecordLines(const std::string& path)
{
    auto read = platform::ReadFileIfExists(path);
    if (!read)
        return read.Error();
    std::vector<std::string> lines;
    if (!read.Value())
        return lines;
    std::istringstream in(*read.Value());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

platform::Result<void> WriteRecordLines(const std::string& path, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return RemoveRecord(path);
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    return platform::WriteFileAtomically(path, bytes, 0600);
}

