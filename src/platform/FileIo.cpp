/*
 * Implements IFileIo by passing each call straight to the matching system call, with its return
 * value and errno unchanged. SystemFileIo hands out one shared instance.
 */
#include "platform/FileIo.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

class SystemIo final : public IFileIo {
public:
    ssize_t Write(int fd, const void* data, std::size_t size) const override { return ::write(fd, data, size); }
    int SyncFile(int fd) const override { return ::fsync(fd); }
    int Close(int fd) const override { return ::close(fd); }
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        // With RENAME_NOREPLACE the kernel fails with EEXIST instead of replacing an existing
        // `to`. It also fails on file systems that lack the flag.
        return ::renameat2(fromFolderFd, from, toFolderFd, to, RENAME_NOREPLACE);
    }
    int RenameReplacing(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return ::renameat(fromFolderFd, from, toFolderFd, to);
    }
    int Link(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return ::linkat(fromFolderFd, from, toFolderFd, to, 0);
    }
    int Unlink(int folderFd, const char* name) const override { return ::unlinkat(folderFd, name, 0); }
    int SyncFolder(int folderFd) const override { return ::fsync(folderFd); }
};

}  // namespace

const IFileIo& SystemFileIo()
{
    // Initialized once, on the first call, even when threads race to make that call. The object
    // holds no state, so one instance serves every caller.
    static const SystemIo io;
    return io;
}

}  // namespace platform
