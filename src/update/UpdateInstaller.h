// UpdateInstaller: puts one downloaded, verified update into the program folder without ever
// leaving a half-installed state.
//
// Order: (1) the entry's file name must be a relative name without ".." (a '\' separates
// folders); (2) the download's SHA-256 must equal the signed list's value; (3) the process
// must be allowed to change the program folder (it runs as root or owns the folder, and may
// write it) - otherwise the update stays available, not installed; (4) every file of the
// package (or the plain file) is staged in a temporary folder inside the program folder,
// archive entry names checked; (5) the staged file of the entry must have the list's MD5;
// (6) only then each file is put in place: the current file is renamed to its ".old" name
// ("sorvane10" -> "sorvane10.old", "a.so" -> "a.old") and the staged file renamed to the
// target. When a rename fails, the files already moved are put back. Steps 1 to 5 touch no
// file of the program. Failures are returned, not logged; the steps taken on the program
// folder are returned as the update log's "About ..." lines. One thread at a time.
//
// A running program's file is replaced by the rename: the process keeps the old file open
// under no name, the next start runs the new one. Nothing waits for a restart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "update/tagINFOVERSION.h"

namespace update {

enum class InstallState { Installed, NotPermitted, Refused, Failed };

struct InstallOutcome {
    InstallState state = InstallState::Failed;
    std::string text;  // why, for everything but Installed
    std::vector<std::string> steps;  // the update log's lines of the steps taken, in order
};

class UpdateInstaller {
public:
    explicit UpdateInstaller(std::filesystem::path programFolder) : m_programFolder(std::move(programFolder)) {}

    InstallOutcome Install(const tagINFOVERSION& entry, const std::filesystem::path& download) const;

    // Whether this process may replace files in the program folder: root or the folder's
    // owner, with write access.
    bool MayChangeProgramFolder() const;

    // "sorvane10" -> "sorvane10.old", "x/a.so" -> "x/a.old".
    static std::filesystem::path OldCopyOf(const std::filesystem::path& target);

private:
    struct Staged {
        std::filesystem::path relative;  // below the program folder
    };
    platform::Result<std::vector<Staged>> Stage(const tagINFOVERSION& entry, const std::filesystem::path& download,
                                                const std::filesystem::path& relative,
                                                const std::filesystem::path& stage) const;
    platform::Result<void> Commit(const std::vector<Staged>& files, const std::filesystem::path& stage,
                                  std::vector<std::string>& steps) const;

    std::filesystem::path m_programFolder;
};

}  // namespace update
