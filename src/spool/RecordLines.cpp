#include "spool/RecordLines.h"

#include <sstream>

#include "platform/DurableFile.h"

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
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    return platform::WriteFileAtomically(path, bytes, 0600);
}

