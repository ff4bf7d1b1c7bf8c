// The small line files an account keeps beside its mails in its spool folder (the deletions a
// server has not confirmed yet, the IMAP mailbox's UIDVALIDITY): one entry per line, rewritten
// whole and durably (temporary file, fsync, rename, folder sync) on every change, so a process
// killed at any moment leaves either the old or the new list. Stateless free functions.
#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"

// The non-empty lines of the file; none when it does not exist, a failure when it cannot be read.
[[nodiscard]] platform::Result<std::vector<std::string>> ReadRecordLines(const std::string& path);

// Replaces the file's content with `lines`, one per line (no lines: removes the file); durable
// when it returns Ok.
[[nodiscard]] platform::Result<void> WriteRecordLines(const std::string& path, const std::vector<std::string>& lines);

