// PerformRoutingFileAction: the spool transition a routing rule asks for once a mail was
// delivered: a copy of the delivered file into a folder, or a move there (the mail is then
// routed out of the spool). The folder is created when missing; nothing there is ever replaced.
// The copy is complete on disk under its name or not there at all (a temporary file of the
// target folder, flushed, renamed, the folder flushed), so a move works onto another file
// system too: the source is removed only once its copy is in place, and "<ID>.routed" stays in
// the spool as the record that the mail was received. A failure is logged to the
// send log and leaves the delivered file where it is. Nothing throws
// except std::bad_alloc. One thread at a time.
#pragma once

#include <string>

#include "platform/FileIo.h"

class CLogging;

// Copies (action 0) or moves (action 1) the delivered file `path` into `folder`; the writes,
// renames and folder flushes go through `io`.
void PerformRoutingFileAction(int action, std::string folder, const std::string& path, const CLogging& log,
                              const platform::IFileIo& io = platform::SystemFileIo());
