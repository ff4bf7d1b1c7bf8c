// MailFile: a stored mail file opened for reading and read whole into memory, for the parsed
// mail and the attachment extraction. Plain reads, no memory mapping: a mapped file that an
// administrator or another program shortens meanwhile would end the process with SIGBUS at
// the first access past its new end; a read just gives the bytes that are still there.
// Owns the open descriptor and closes it on destruction; move-only; one thread at a time.
// The file is never changed through it. Only a regular file is opened (links followed): a FIFO
// or a device in a mail's place is a mail that cannot be read, and opening it never waits.
// Failure texts are the system's reason (errno text), or what is at the path instead of a file
// (platform::OpenRegularFileIfExists).
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace kvSpamScanFramework {

class MailFile {
public:
    // Larger mail files are refused (sizes are kept as an int).
    static constexpr size_t kMaxBytes = size_t{1} << 30;

    [[nodiscard]] static platform::Result<MailFile> Open(const std::string& path);


    // The whole content, at most the size the file had when this call began (bytes appended
    // meanwhile are not read), fewer when it was shortened meanwhile.
    [[nodiscard]] platform::Result<std::string> ReadAll() const;

private:
    explicit MailFile(platform::UniqueFd fd) : m_fd(std::move(fd)) {}

    platform::UniqueFd m_fd;
};

}  // namespace kvSpamScanFramework
