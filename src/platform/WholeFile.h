// Files the program reads whole into memory (the settings files, the registry store, an
// account's records): a path is read only where it is a regular file, and never past a
// ceiling. A FIFO, a device or a folder in a file's place, or behind a link, is a file that
// cannot be read: it can neither hold the run in open() (a FIFO waits there for a writer) nor
// feed it bytes without end (/dev/zero) until memory runs out.
//
// Stateless free functions; any thread. Failures are Temporary (as any file that cannot be read
// today: it may be mended) and name the path and why, for example "<path> is a FIFO, not a
// regular file" or "<path> is a link to /dev/zero, which is a character device, not a regular
// file".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace platform {

// The ceiling for a file the program reads whole into memory (settings files, records): past
// it a read fails rather than grow memory without bound, and a writer of such a file refuses
// to write more, so what it writes can be read back.
inline constexpr std::uint64_t kWholeFileCeiling = 256ULL * 1024 * 1024;

// Why the path, links followed, is not a regular file ("<path> is a FIFO, not a regular file",
// "<path> is a link to <target>, which does not exist"); nullopt when it is one or when
// nothing at all is at the path.
std::optional<std::string> WhyNotRegularFile(const std::filesystem::path& path);

// Opens the file at `path` for reading where it is a regular file: stat (links followed) must
// show one, the open never waits (O_NONBLOCK, so a FIFO put in its place since opens at once,
// and no terminal becomes the controlling one) and fstat on the descriptor confirms it. nullopt
// when nothing is at the path; a link whose target is missing is a failure, not a missing file.
[[nodiscard]] Result<std::optional<UniqueFd>> OpenRegularFileIfExists(const std::filesystem::path& path);

// Reads `fd` from its position to its end, counting the bytes as they come (a size the file
// states is not trusted): more than `ceiling` bytes is a failure, and no more than that is held
// in memory. `path` names the file in failures.
[[nodiscard]] Result<std::string> ReadToEnd(int fd, const std::filesystem::path& path, std::uint64_t ceiling);

// The whole content of the regular file at `path` (OpenRegularFileIfExists, then ReadToEnd);
// nullopt when nothing is at the path.
[[nodiscard]] Result<std::optional<std::string>> ReadWholeFileIfExists(const std::filesystem::path& path,
                                                                       std::uint64_t ceiling = kWholeFileCeiling);

}  // namespace platform
