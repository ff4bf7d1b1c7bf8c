// MarkDelivered: the spool transition of a mail the SMTP server accepted. The file gets its
// own name with the final extension ".send"; when that rename fails, the ".bad" fallback, so
// the mail is not delivered again on every run. No rename replaces an existing file; each
// result is checked and the renames' failures logged to the send log. Nothing throws except
// std::bad_alloc. One thread at a time.
#pragma once

#include <string>

#include "platform/FileIo.h"
#include "platform/Result.h"

class CLogging;

// Returns the file's path afterwards; a failure (the last rename's) when both renames failed
// and the mail still waits under its own name, which the caller reports. The renames and
// folder flushes go through `io`.
[[nodiscard]] platform::Result<std::string> MarkDelivered(const std::string& path, const CLogging& log,
                                                          const platform::IFileIo& io = platform::SystemFileIo());
