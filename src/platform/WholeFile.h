// The ceiling for a file the program reads whole into memory (settings files, records): past
// it a read fails rather than grow memory without bound, and a writer of such a file refuses
// to write more, so what it writes can be read back.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint64_t kWholeFileCeiling = 256ULL * 1024 * 1024;

}  // namespace platform
