// The spool files of the delivery run: which files of an account folder are queued mails, and
// what becomes of a delivered one (".send", the ".bad" fallback, the routing copy or move).
// No rename, move or copy here ever replaces an existing file; each checks its result and logs
// a failure to the send log. Stateless free functions; one thread.
#pragma once

#include <string>
#include <vector>

class CAccounts;
class CLogging;

// The account's spool folder, ending with '/': its folder text, below the data folder when the
// text holds no '/'.
std::string AccountSpoolFolder(const CAccounts& account, const std::string& dataFolder);

// The queued mails of a folder, read once and sorted by name: regular files (no links) named
// "<ID>.mail" with a non-empty ID. Secured copies ("<ID>_secured.mail") and the temporary files
// of the spool are no queued mails.
std::vector<std::string> QueuedMailFiles(const std::string& folder);

// Renames a delivered file to its own name with the final extension ".send"; when that fails,
// to ".bad" (or the first free numbered ".bad" name), so the mail is not delivered again on
// every run. Returns the file's path afterwards.
std::string MarkDelivered(const std::string& path, const CLogging& log);

// Copies (action 0) or moves (action 1) a delivered file into `folder` (created when missing),
// never replacing a file of the same name there.
void PerformRoutingFileAction(int action, std::string folder, const std::string& path, const CLogging& log);
