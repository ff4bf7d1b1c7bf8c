// ExclusiveFile: a new file written under a temporary name (created with O_EXCL|O_NOFOLLOW,
// mode 0600, a name no pattern of the program matches) and, once complete, synced and renamed
// to its final name without ever replacing an existing file: a taken name gets "_2", "_3"...
// before its extension. Unless committed, the temporary file is removed on destruction.
// Failures are values (Temporary, with the call, the path and the system's reason).
// Move-only; one thread at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace kvSpamScanFramework {

class ExclusiveFile {
public:
    [[nodiscard]] static platform::Result<ExclusiveFile> Create(const std::filesystem::path& folder);

    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&&) = delete;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    ~ExclusiveFile();

    [[nodiscard]] platform::Result<void> Write(std::string_view bytes);
    long long Size() const { return m_size; }
    // fsync, close, rename to `name` in the file's folder (or a numbered variant when taken)
    // and sync the folder. Returns the final path.
    [[nodiscard]] platform::Result<std::filesystem::path> Commit(std::string_view name);
    // Closes and removes the temporary file.
    void Discard() noexcept;

private:
    ExclusiveFile(int fd, std::filesystem::path temp) : m_fd(fd), m_temp(std::move(temp)) {}

    int m_fd = -1;
    std::filesystem::path m_temp;
    long long m_size = 0;
};

}  // namespace kvSpamScanFramework
