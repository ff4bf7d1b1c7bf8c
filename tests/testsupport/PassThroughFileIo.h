// PassThroughFileIo: a platform::IFileIo for tests that makes the system's own calls; a test
// derives from it and overrides the one call it watches or changes. One thread.
#pragma once

#include "platform/FileIo.h"

namespace testsupport {

class PassThroughFileIo : public platform::IFileIo {
public:
    ssize_t Write(int fd, const void* data, std::size_t size) const override
    {
        return platform::SystemFileIo().Write(fd, data, size);
    }
    int SyncFile(int fd) const override { return platform::SystemFileIo().SyncFile(fd); }
    int Close(int fd) const override { return platform::SystemFileIo().Close(fd); }
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return platform::SystemFileIo().RenameNoReplace(fromFolderFd, from, toFolderFd, to);
    }
    int RenameReplacing(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return platform::SystemFileIo().RenameReplacing(fromFolderFd, from, toFolderFd, to);
    }
    int Link(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return platform::SystemFileIo().Link(fromFolderFd, from, toFolderFd, to);
    }
    int Unlink(int folderFd, const char* name) const override { return platform::SystemFileIo().Unlink(folderFd, name); }
    int SyncFolder(int folderFd) const override { return platform::SystemFileIo().SyncFolder(folderFd); }
};

}  // namespace testsupport
