// IFileIo: the system calls through which every durable write of the spool passes: writing a
// file, flushing it to disk, closing it, renaming it (without replacing a file, or replacing a
// record), linking and removing a name, and flushing its folder. SystemFileIo() makes the calls
// themselves and is what every caller gets unless it is handed another implementation; tests
// hand one in that records the order of the calls and fails a chosen one (a full disk, an I/O
// error, a refused rename), which a real disk cannot be made to do on demand.
//
// Each call has the contract of the system call it stands for: a result of -1 with errno set on
// failure. The system implementation is stateless; any thread.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform {

class IFileIo {
public:
    virtual ~IFileIo() = default;

    // write(2).
    virtual ssize_t Write(int fd, const void* data, std::size_t size) const = 0;
    // fsync(2) on a file.
    virtual int SyncFile(int fd) const = 0;
    // close(2); the descriptor is gone afterwards whatever the result.
    virtual int Close(int fd) const = 0;
    // renameat2(2) with RENAME_NOREPLACE.
    virtual int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const = 0;
    // renameat(2): replaces `to` (a record rewritten whole).
    virtual int RenameReplacing(int fromFolderFd, const char* from, int toFolderFd, const char* to) const = 0;
    // linkat(2) without flags.
    virtual int Link(int fromFolderFd, const char* from, int toFolderFd, const char* to) const = 0;
    // unlinkat(2) of a file.
    virtual int Unlink(int folderFd, const char* name) const = 0;
    // fsync(2) on a folder.
    virtual int SyncFolder(int folderFd) const = 0;
};

// The real system calls.
const IFileIo& SystemFileIo();

}  // namespace platform
