// PerformRoutingFileAction: the spool transition a routing rule asks for once a mail was
// delivered: a copy of the delivered file into a folder, or a move there (the mail is then
// routed out of the spool). The folder is created when missing; nothing there is ever replaced.
// A failure is logged to the send log and leaves the delivered file where it is. Nothing throws
// except std::bad_alloc. One thread at a time.
#pragma once

#include <string>

class CLogging;

// Copies (action 0) or moves (action 1) the delivered file `path` into `folder`.
void PerformRoutingFileAction(int action, std::string folder, const std::string& path, const CLogging& log);
