// InstanceLock: the single-instance guard of sorvane10. Two lock files in the data folder,
// "TelmoraSorvane10.lock" and "TelmoraSorvane10.2.lock", held with flock(2) for the life of
// the object. Only the folder's owner can create files there, so no other local user can take
// the lock ahead of the runs (as anyone can in a world-writable /run/lock); the files are
// opened without following a link, mode 0600. The first process holds the first file and does its work; a second one (while
// the first runs) holds the second file while it tells the admin that it ends; a third one
// (while a second is telling) holds nothing and ends silently. The kernel drops a lock when its
// holder dies, however it dies, so a killed run never blocks the next one. Descriptors are
// opened O_CLOEXEC, so programs started by the holder do not inherit the lock.
// Move-only owner; one thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace platform {

enum class InstanceRole {
    First,   // no other instance runs: go on
    Second,  // another instance runs and nobody is telling it yet: tell and end
    Third,   // another instance runs and a second one is telling it: end silently
};

class InstanceLock {
public:
    // Takes the first lock in `folder` (the data folder), else the second one. Fails
    // (Temporary) only when a lock file cannot be opened or locked for another reason than
    // another holder.
    [[nodiscard]] static Result<InstanceLock> Acquire(const std::filesystem::path& folder,
                                                      std::string_view name = "TelmoraSorvane10");

    InstanceRole Role() const { return m_role; }

private:
    InstanceLock(InstanceRole role, UniqueFd held) : m_role(role), m_held(std::move(held)) {}

    InstanceRole m_role;
    UniqueFd m_held;
};

}  // namespace platform
