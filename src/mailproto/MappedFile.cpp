/*
 * Maps a whole file read-only and private through open, fstat and mmap, and owns the mapping until
 * Unmap runs in the destructor or in a move assignment. A move leaves the source empty, so only
 * one object unmaps a given mapping.
 */
#include "mailproto/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/CUtility.h"

namespace kvSpamScanFramework {

platform::Result<MappedFile> MappedFile::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return platform::TemporaryFailure(CUtility::GetErrorText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return platform::TemporaryFailure(CUtility::GetErrorText(error));
    }
    // An empty file gives an empty object without calling mmap, which rejects a length of zero.
    if (info.st_size == 0) {
        ::close(fd);
        return MappedFile(nullptr, 0);
    }
    void* data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // errno is saved before close, which may change it; the mapping stays valid after its
    // descriptor is closed.
    const int error = errno;
    ::close(fd);
    if (data == MAP_FAILED)
        return platform::TemporaryFailure(CUtility::GetErrorText(error));
    return MappedFile(static_cast<const char*>(data), static_cast<size_t>(info.st_size));
}

MappedFile::MappedFile(MappedFile&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
{
    other.m_data = nullptr;
    other.m_size = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

MappedFile::~MappedFile()
{
    Unmap();
}

void MappedFile::Unmap() noexcept
{
    if (m_data)
        ::munmap(const_cast<char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

}  // namespace kvSpamScanFramework
