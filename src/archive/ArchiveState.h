// The state an archiving run keeps between processes, in the registry store under the
// product's key: the time of the last run that was due (a 32-bit number of seconds since 1970,
// the low 32 bits of the time) and the text "TRUE" once the first run has started.
// Reading tells a store without the values (a first start) from a store that cannot be read:
// the latter is a failure, and the caller must skip the run rather than take it for a first
// run. Writing replaces the store atomically. Failures are values; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "platform/Result.h"

namespace kvArchive {

// The names of one run's two values ("LastArchiveTime" and "FirstArchive" for the mails).
struct ArchiveStateNames {
    const char* lastTime;
    const char* firstRunDone;
};

struct ArchiveState {
    // nullopt when the value is missing or not a number: the run is due and takes every file.
    std::optional<std::uint32_t> lastTime;
    bool firstRunDone = false;
};

class ArchiveStateStore {
public:
    ArchiveStateStore(platform::RegistryStore store, std::string keyPath, ArchiveStateNames names)
        : m_store(std::move(store)), m_keyPath(std::move(keyPath)), m_names(names)
    {
    }

    [[nodiscard]] platform::Result<ArchiveState> Read() const;
    // Stores `runTime` as the last run and marks the first run as done.
    [[nodiscard]] platform::Result<void> StoreRun(platform::TimePoint runTime) const;

    const platform::RegistryStore& Store() const { return m_store; }

private:
    platform::RegistryStore m_store;
    std::string m_keyPath;
    ArchiveStateNames m_names;
};

// The stored form of a time: seconds since 1970, low 32 bits.
std::uint32_t StoredSeconds(platform::TimePoint when);

}  // namespace kvArchive
