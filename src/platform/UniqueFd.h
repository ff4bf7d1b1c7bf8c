// UniqueFd: owns one file descriptor and closes it on destruction. Move-only; one thread at a
// time. Close() reports the result of close(2), which matters for a file that was written: a
// failed close can mean the data did not reach the disk.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const noexcept { return m_fd; }
    bool IsOpen() const noexcept { return m_fd >= 0; }
    // Gives up ownership without closing.
    int Release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the descriptor; true when there was none or close(2) succeeded (errno is kept).
    bool Close() noexcept
    {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }
    void Reset() noexcept { (void)Close(); }

private:
    int m_fd = -1;
};

}  // namespace platform
