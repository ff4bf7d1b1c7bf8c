/*
 * Opens a path only when a regular file is there, then reads it whole. ReadAll takes the size from
 * fstat, preads into a buffer of that size, and trims the buffer to what was actually read.
 */
#include "mime/MailFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WholeFile.h"
#include "util/CUtility.h"

namespace kvSpamScanFramework {

platform::Result<MailFile> MailFile::Open(const std::string& path)
{
    // A failed outer Result is passed on. An empty value means nothing exists at the path, which
    // is reported as the ENOENT text.
    auto opened = platform::OpenRegularFileIfExists(path);
    if (!opened)
        return opened.Error();
    if (!opened.Value())
        return platform::TemporaryFailure(CUtility::GetErrorText(ENOENT));
    return MailFile(std::move(*opened.Value()));
}

platform::Result<std::string> MailFile::ReadAll() const
{
    struct stat info {};
    if (::fstat(m_fd.Get(), &info) != 0)
        return platform::TemporaryFailure(CUtility::GetErrorText(errno));
    // Files over 1 GiB are a Permanent failure, so retrying will not help.
    if (static_cast<unsigned long long>(info.st_size) > kMaxBytes)
        return platform::PermanentFailure(CUtility::GetErrorText(EFBIG));
    // The buffer is sized at the start, so bytes appended later are never read.
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // pread reads at an explicit offset and never moves the descriptor's file position; a read
        // interrupted by a signal (EINTR) is retried.
        const ssize_t n = ::pread(m_fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return platform::TemporaryFailure(CUtility::GetErrorText(errno));
        if (n == 0)
            break;  // shortened while we read it
        done += static_cast<size_t>(n);
    }
    // Shrinks the buffer to the bytes read when the file got shorter.
    bytes.resize(done);
    return bytes;
}

}  // namespace kvSpamScanFramework
