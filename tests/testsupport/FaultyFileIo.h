// FaultyFileIo: a platform::IFileIo for tests that makes the real system calls, records the
// kind of each call in order with the file it concerns, and makes chosen calls fail with a
// chosen error (a full disk, an I/O error, a refused rename) without making the call. A failed
// close still closes the descriptor, as close(2) does. One thread.
//
// The file a call concerns: the open file's path for a write, flush or close; the new name for
// a rename or a link; the removed name for an unlink; for a folder flush, the name the last
// rename, link or unlink before it made (the change that flush makes durable).
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits.h>
#include <map>
#include <set>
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
    static constexpr const char* kReplace = "replace";
    static constexpr const char* kLink = "link";
    static constexpr const char* kUnlink = "unlink";
    static constexpr const char* kSyncFolder = "syncfolder";

    struct Call {
        std::string kind;
        std::string file;
    };

    // The `nth` call (from 1) of `call` fails with `error`; 0 fails every call of it.
    void FailAt(const std::string& call, int error, int nth = 1) { m_faults[call] = Fault{error, nth, false}; }
    // The `nth` call of `call` and every later one fail with `error`.
    void FailFrom(const std::string& call, int error, int nth) { m_faults[call] = Fault{error, nth, true}; }
    // Calls concerning a file whose path holds `part` go through: never failed, never counted.
    void Spare(const std::string& part) { m_spared.insert(part); }
    void Clear()
    {
        m_faults.clear();
        m_calls.clear();
        m_trace.clear();
        m_counts.clear();
    }
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::vector<Call>& Trace() const { return m_trace; }

    ssize_t Write(int fd, const void* data, std::size_t size) const override
    {
        return Fails(kWrite, PathOf(fd)) ? -1 : ::write(fd, data, size);
    }
    int SyncFile(int fd) const override { return Fails(kSyncFile, PathOf(fd)) ? -1 : ::fsync(fd); }
    int Close(int fd) const override
    {
        if (!Fails(kClose, PathOf(fd)))
            return ::close(fd);
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return Changes(kRename, to) ? -1 : ::renameat2(fromFolderFd, from, toFolderFd, to, RENAME_NOREPLACE);
    }
    int RenameReplacing(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return Changes(kReplace, to) ? -1 : ::renameat(fromFolderFd, from, toFolderFd, to);
    }
    int Link(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        return Changes(kLink, to) ? -1 : ::linkat(fromFolderFd, from, toFolderFd, to, 0);
    }
    int Unlink(int folderFd, const char* name) const override
    {
        return Changes(kUnlink, name) ? -1 : ::unlinkat(folderFd, name, 0);
    }
    int SyncFolder(int folderFd) const override { return Fails(kSyncFolder, m_lastChanged) ? -1 : ::fsync(folderFd); }

private:
    struct Fault {
        int error = 0;
        int nth = 1;
        bool onwards = false;
    };

    static std::string PathOf(int fd)
    {
        char path[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
        return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
    }

    bool Changes(const char* call, const char* name) const
    {
        m_lastChanged = name;
        return Fails(call, name);
    }

    // Records the call; true (with errno set) when it is to fail.
    bool Fails(const char* call, const std::string& file) const
    {
        m_calls.emplace_back(call);
        m_trace.push_back({call, file});
        for (const std::string& part : m_spared)
            if (file.find(part) != std::string::npos)
                return false;
        const int count = ++m_counts[call];
        const auto fault = m_faults.find(call);
        if (fault == m_faults.end())
            return false;
        const Fault& f = fault->second;
        const bool fails = f.nth == 0 || f.nth == count || (f.onwards && count > f.nth);
        if (fails)
            errno = f.error;
        return fails;
    }

    std::map<std::string, Fault> m_faults;
    std::set<std::string> m_spared;
    mutable std::vector<std::string> m_calls;
    mutable std::vector<Call> m_trace;
    mutable std::map<std::string, int> m_counts;
    mutable std::string m_lastChanged;
};

}  // namespace testsupport
