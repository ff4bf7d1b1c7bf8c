// MappedFile: a read-only memory mapping of a whole file, so a large mail can be parsed
// without reading it into the heap. Owns the mapping and unmaps it on destruction; move-only.
// The file is never changed through it. One thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"

namespace kvSpamScanFramework {

class MappedFile {
public:
    // Failure text: the system's reason (errno text).
    [[nodiscard]] static platform::Result<MappedFile> Open(const std::string& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view Bytes() const { return {m_data, m_size}; }

private:
    MappedFile(const char* data, size_t size) : m_data(data), m_size(size) {}
    void Unmap() noexcept;

    const char* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace kvSpamScanFramework
