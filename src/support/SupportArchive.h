// BuildSupportArchive: the ZIP a support report carries: the kept copies of the contents'
// entries (SupportReportContents, gathered with a copy folder), each stored under its
// original's name. A ZIP already at the path is deleted first; when it cannot be deleted, the
// files are appended to it. Returns the names of all entries the ZIP holds, as read back from
// it. Failures are values (the archive's own); nothing is logged here. One thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "support/SupportReportContents.h"

namespace support {

[[nodiscard]] platform::Result<std::vector<std::string>> BuildSupportArchive(const std::filesystem::path& zipPath,
                                                                             const SupportReportContents& contents);

}  // namespace support
