// What a test puts in the place of a file the program reads, to show that it is read only
// where it is a regular file: a FIFO without a writer (an open that waits would wait for ever),
// a link to /dev/zero (bytes without end), a link whose target is missing, a folder. Each with
// the text the program's failure names it by.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

enum class NotAFileKind { Fifo, LinkToDevZero, DanglingLink, Folder };

struct NotAFile {
    const char* label;
    NotAFileKind kind;
    // What the failure says after the path.
    const char* reason;
};

inline const std::vector<NotAFile>& NotAFiles()
{
    static const std::vector<NotAFile> kinds{
        {"Fifo", NotAFileKind::Fifo, " is a FIFO, not a regular file"},
        {"LinkToDevZero", NotAFileKind::LinkToDevZero,
         " is a link to /dev/zero, which is a character device, not a regular file"},
        {"DanglingLink", NotAFileKind::DanglingLink, " is a link to /nonexistent/file, which does not exist"},
        {"Folder", NotAFileKind::Folder, " is a folder, not a regular file"},
    };
    return kinds;
}

// The FIFO and the link to /dev/zero: the two that held a run or grew its memory without end.
inline std::vector<NotAFile> FifoAndDevZero()
{
    return {NotAFiles()[0], NotAFiles()[1]};
}

// Puts `kind` at `path`, whose folder exists and where nothing is yet.
inline void PutNotAFile(const std::filesystem::path& path, NotAFileKind kind)
{
    switch (kind) {
    case NotAFileKind::Fifo:
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + path.string() + " failed");
        return;
    case NotAFileKind::LinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", path);
        return;
    case NotAFileKind::DanglingLink:
        std::filesystem::create_symlink("/nonexistent/file", path);
        return;
    case NotAFileKind::Folder:
        std::filesystem::create_directory(path);
        return;
    }
}

}  // namespace testsupport
