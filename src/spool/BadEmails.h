// MoveToBadEmails: takes a spooled mail that the system gives up on out of the spool. The file
// moves into the "BadEmails" folder beside it (created on demand); when that name is taken it
// gets the first free suffixed name there ("<ID>_2.mail", ...); when the move fails, the file
// stays in its folder under its own name with the final extension replaced by ".bad" (or the
// first free suffixed ".bad" name). No step ever replaces an existing file. Every outcome is
// logged to the send log at level 1, a failed move included; the result tells where the mail
// ended. Nothing throws except std::bad_alloc. One thread at a time.
#pragma once

#include <filesystem>
#include <string>

#include "platform/FileIo.h"
#include "platform/Result.h"

class CLogging;

// Where a mail given up on ended, and its path there.
struct BadEmailsMove {
    enum class Place {
        BadEmails,  // moved into the BadEmails folder
        BadName,    // the move failed: renamed to ".bad" in its own folder
        InPlace,    // the move and the rename failed: still under its own name
    };
    Place place;
    std::filesystem::path path;
    // False only while the mail still waits under its own name, where later runs meet it again.
    bool LeftTheQueue() const { return place != Place::InPlace; }
};

// The renames and folder flushes go through `io`.
BadEmailsMove MoveToBadEmails(const std::string& path, const CLogging& log,
                              const platform::IFileIo& io = platform::SystemFileIo());

// Keeps a spool file in its folder but out of every pattern the runs look for: its own final
// extension becomes ".bad" (or the first free "<ID>_<n>.bad"), never replacing a file. Does
// not sync the folder. Returns the new path.
[[nodiscard]] platform::Result<std::filesystem::path> RenameToBadFallback(const std::filesystem::path& mail,
                                                                        const platform::IFileIo& io);
