// FaultyFileIo: a platform::IFileIo for tests that makes the real system calls, records the
// kind of each call in order, and makes chosen calls fail with a chosen error (a full disk, an
// I/O error, a refused rename) without making the call. A failed close still closes the
// descriptor, as close(2) does. One thread.
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/FileIo.h"

namespace testsupport {

class FaultyFileIo final : public platform::IFileIo {
public:
    // The names the calls are recorded under.
    static constexpr const char* kWrite = "write";
    static constexpr const char* kSyncFile = "fsync";
    static constexpr const char* kClose = "close";
    static constexpr const char* kRename = "rename";
    static constexpr const char* kSyncFolder = "syncfolder";

    // The `nth` call (from 1) of `call` fails with `error`; 0 fails every call of it.
    void FailAt(const std::string& call, int error, int nth = 1) { m_faults[call] = Fault{error, nth}; }
    void Clear()
    {
        m_faults.clear();
        m_calls.clear();
        m_counts.clear();
    }
    const std::vector<std::string>& Calls() const { return m_calls; }

    ssize_t Write(int fd, const void* data, std::size_t size) const override
    {
        return Fails(kWrite) ? -1 : ::write(fd, data, size);
    }
    int SyncFile(int fd) const override { return Fails(kSyncFile) ? -1 : ::fsync(fd); }
    int Close(int fd) const override
    {
        if (!Fails(kClose))
            return ::close(fd);
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return Fails(kRename) ? -1 : ::renameat2(fromFolderFd, from, toFolderFd, to, RENAME_NOREPLACE);
    }
    int SyncFolder(int folderFd) const override { return Fails(kSyncFolder) ? -1 : ::fsync(folderFd); }

private:
    struct Fault {
        int error = 0;
        int nth = 1;
    };

    // Records the call; true (with errno set) when it is to fail.
    bool Fails(const char* call) const
    {
        m_calls.emplace_back(call);
        const int count = ++m_counts[call];
        const auto fault = m_faults.find(call);
        if (fault == m_faults.end() || (fault->second.nth != 0 && fault->second.nth != count))
            return false;
        errno = fault->second.error;
        return true;
    }

    std::map<std::string, Fault> m_faults;
    mutable std::vector<std::string> m_calls;
    mutable std::map<std::string, int> m_counts;
};

}  // namespace testsupport
