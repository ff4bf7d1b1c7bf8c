#include "statistics/HeldRowsMarker.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/DurableFile.h"
#include "platform/WholeFile.h"

platform::Result<bool> HeldRowsMarker::Names(const std::string& file) const
{
    if (!HasFolder())
        return false;
    auto read = platform::ReadWholeFileIfExists(Path());
    if (!read)
        return read.Error();
    return read.Value() && *read.Value() == file + "\n";
}

platform::Result<void> HeldRowsMarker::Name(const std::string& file) const
{
    return platform::WriteFileAtomically(Path(), file + "\n", 0600);
}

bool IsMissingOrEmpty(const std::string& file)
{
    // Links are followed, as SQLite follows them; anything but a regular file (a folder, a
    // device) is left to the opening, which fails on it.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size == 0;
}
