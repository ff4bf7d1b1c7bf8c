// ArchiveRun: the steps that the mail and the log archiving run share: the on switch, the
// state in the registry store, the due test by period, storing the run's time before any file
// is touched, the archive name, opening the archive, the commit with its read-back check and
// deletions, and the summary.
// What each run archives comes in as a callback that adds its sources to the pass through
// AddFolderFiles. Every text is logged to the receive log at level 1 and, in a manual run,
// shown through the context's showStatus. One run, main thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "archive/ArchivePass.h"
#include "archive/ArchiveState.h"
#include "archive/CkvArchiveManager.h"

namespace kvArchive {

// What differs between the mail and the log run besides their sources.
struct ArchiveRunKind {
    ArchiveStateNames state;
    const char* archivePrefix;       // "TsorvaneArchive_"
    const char* createFailureGlue;   // between the archive path and the reason
    const char* createFailureEnd;    // after the reason
    bool logsEmptyArchive;           // the mail run logs "empty archive , deleting"
};

// The run's settings in the configuration (the folder is defaulted in place when empty).
struct ArchiveRunSettings {
    int on;
    int period;
    std::string& folder;
    int deleteMode;
};

class ArchiveRun {
public:
    // Adds the run's files that changed within `window` to the pass. False when a folder could
    // not be listed or a file could not be added (already reported).
    using Sources = std::function<bool(ArchivePass& pass, const ArchiveWindow& window)>;

    ArchiveRun(ArchiveContext& context, const ArchiveRunKind& kind, bool manual)
        : m_context(context), m_kind(kind), m_manual(manual)
    {
    }

    void Run(const ArchiveRunSettings& settings, const Sources& sources);

    // True for a file the delete mode must not delete. A failure (its text names the file's
    // mail) leaves the file for the next run: neither archived nor deleted by this one.
    using Keep = std::function<platform::Result<bool>(const std::filesystem::path& file)>;
    // Adds the files of `folder` ending with `extension` (CollectArchiveFiles); `added` counts
    // the files recorded for the archive. A file that Keep leaves for the next run is reported
    // and marked as changed, so that the next run takes it.
    bool AddFolderFiles(ArchivePass& pass, const std::filesystem::path& folder, const char* extension,
                        const ArchiveWindow& window, const Keep& keep, int& added) const;

    const std::filesystem::path& ArchivePath() const { return m_archivePath; }
    // A failure: a line in the receive log, also shown in a manual run (with the link to the
    // log) and reported as a failure of the run (CLogging::ReportFailure).
    void Report(const std::string& text) const;
    // A line in the receive log only.
    void Log(const std::string& text) const;
    // A text in the console's tasks pane in a manual run only.
    void Show(const std::string& text, bool withLogLink) const;

private:
    void DefaultFolder(std::string& folder) const;
    bool OpenArchive(ArchivePass& pass, const std::string& folder) const;
    bool Commit(ArchivePass& pass, std::chrono::steady_clock::time_point started) const;
    void LeaveForTheNextRun(const ArchiveFileEntry& file, const platform::Failure& why) const;

    ArchiveContext& m_context;
    const ArchiveRunKind& m_kind;
    bool m_manual;
    std::filesystem::path m_archivePath;
};

}  // namespace kvArchive
