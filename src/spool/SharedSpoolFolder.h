// FindSharedSpoolFolder: two accounts of a configuration whose spool folders are one folder.
// Such accounts would share the record of unconfirmed deletions, the UIDVALIDITY store and the
// mail IDs (IMAP IDs carry no account part): one account's session could delete the other's
// mails unread, and their mailboxes' validities would overwrite each other at every run. The
// program refuses such a configuration; this finds the first pair. A stateless free function
// that reads the file system (links are resolved); any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAccounts;

struct SharedSpoolFolder {
    std::string firstAccount;   // by its place in the list
    std::string secondAccount;
    std::string folder;         // the folder both resolve to, ending with '/'
};

// The first two accounts whose folders (AccountSpool::Of with `dataFolder`) are the same folder
// once links, "." and ".." and trailing '/' are resolved. Links are followed as far as they lead,
// also to a folder that does not exist yet (the first run creates it), and "." and ".." are taken
// as the system takes them after a link; only the part below the first one that does not exist
// is compared by its text. Nullopt when every account has a folder of its own.
std::optional<SharedSpoolFolder> FindSharedSpoolFolder(const std::vector<std::unique_ptr<CAccounts>>& accounts,
                                                       const std::string& dataFolder);
