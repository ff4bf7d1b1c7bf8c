// HeldRowsMarker: the file "TelmoraStatisticsDatabase.txt" in the data folder, which names the
// SQLite statistics database once that database held a mail's row. A SQLite file that is
// missing or of 0 bytes opens as a new, empty database; once it held the rows of the mails an
// account left on its server, such a file is a lost database, and taking it for a new one would
// receive every such mail again. While the marker names the file, it is not created anew.
// Removing the marker (or choosing another file) starts a new database knowingly.
//
// The marker holds the file's path and a line end; it is rewritten whole, durably (temporary
// file, fsync, rename), so a kill leaves the old or the new name. It is read as the settings
// files are (platform::ReadWholeFileIfExists): only where it is a regular file, so a FIFO or a
// device in its place holds no run. Stateless beyond its folder; any thread.
#pragma once

#include <string>

#include "platform/Result.h"

class HeldRowsMarker {
public:
    static constexpr const char* kFileName = "TelmoraStatisticsDatabase.txt";

    // The marker of `dataFolder` (ending with '/'); none without a folder: it then names
    // nothing and is never written.
    explicit HeldRowsMarker(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

    bool HasFolder() const { return !m_dataFolder.empty(); }
    std::string Path() const { return m_dataFolder + kFileName; }
    // True when the marker names `file`; false when it names another one or there is none; a
    // failure naming the marker and why when it cannot be read (also when it is no regular file).
    [[nodiscard]] platform::Result<bool> Names(const std::string& file) const;
    // Makes the marker name `file`, durably.
    [[nodiscard]] platform::Result<void> Name(const std::string& file) const;

private:
    std::string m_dataFolder;
};

// True when `file` is missing or holds 0 bytes: what SQLite would take for a new database.
bool IsMissingOrEmpty(const std::string& file);
