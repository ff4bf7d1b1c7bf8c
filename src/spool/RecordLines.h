// The small line files an account keeps beside its mails in its spool folder (the deletions a
// server has not confirmed yet, the IMAP mailbox's UIDVALIDITY): one entry per line, rewritten
// whole and durably (temporary file, fsync, rename, folder sync, all through the spool's
// IFileIo) on every change, so a process killed at any moment leaves either the old or the new
// list. Their entries are data: a mail ID read from them is checked (IsRecordedMailId) before
// anything takes it for a name in the folder. Stateless free functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Result.h"

class CLogging;

// The non-empty lines of the file without their line ends (LF, and any CRs before it); none
// when it does not exist, a failure when it cannot be read (also when it is no regular file or
// larger than platform::kWholeFileCeiling: platform::ReadWholeFileIfExists).
[[nodiscard]] platform::Result<std::vector<std::string>> ReadRecordLines(const std::string& path);

// Replaces the file's content with `lines`, one per line (no lines: removes the file); durable
// when it returns Ok.
[[nodiscard]] platform::Result<void> WriteRecordLines(const std::string& path, const std::vector<std::string>& lines,
                                                      const platform::IFileIo& io);

// `text` as a log line can show it: control and non-ASCII bytes as "\xNN", cut after
// `longest` bytes ("..." then follows).
std::string PrintableRecordText(std::string_view text, std::size_t longest = 128);

// True for an ID a record may name a mail by: one plain name in the folder, never empty, "."
// or "..", without a separator ('/', '\', blank), a control character (NUL, CR, ...) and at
// most 128 bytes. Logs a line naming `record` and the entry, printable, when it is not.
bool IsRecordedMailId(std::string_view id, const std::string& record, const CLogging& log);
