// ReadReportFile: one file of a support report, read only where it is a regular file (a link,
// a FIFO, a device or a folder under its name is refused without being opened or followed) and
// never past a ceiling. A failure's text is the sentence that names the file and why it is left
// out ("<path> is a FIFO, not a regular file", "<path> is larger than 256 MiB", "<path> cannot be
// read: Permission denied"), for the report's "Not sent" lines. Stateless; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Result.h"

namespace support {

[[nodiscard]] platform::Result<std::string> ReadReportFile(const std::filesystem::path& path, std::uint64_t ceiling);

// "20 MiB" for a whole number of MiB, else "<n> bytes".
std::string ByteCountText(std::uint64_t bytes);

}  // namespace support
