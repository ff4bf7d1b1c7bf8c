#include "archive/ArchiveRun.h"

#include <chrono>
#include <cstdio>

#include "platform/DurableFile.h"
#include "platform/LogLine.h"

namespace kvArchive {

namespace {

struct PeriodInfo {
    std::chrono::seconds length;
    const char* dateFormat;  // of the period archive's name
};

// ArchiveDaily, ArchiveWeekly, ArchiveMonthly; weeks of "%W" start on Monday.
constexpr PeriodInfo kPeriods[] = {
    {std::chrono::seconds(86400), "%Y_%m_%d"},
    {std::chrono::seconds(604800), "%Y_%W"},
    {std::chrono::seconds(2592000), "%Y_%m"},
};

std::string Kilobytes(std::uint64_t bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1024.0);
    return text;
}

}  // namespace

void ArchiveRun::Log(const std::string& text) const
{
    m_context.log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, text);
}

void ArchiveRun::Show(const std::string& text, bool withLogLink) const
{
    if (m_manual && m_context.showStatus)
        m_context.showStatus(text, withLogLink);
}

void ArchiveRun::Report(const std::string& text) const
{
    Log(text);
    Show(text, true);
    m_context.log.ReportFailure("archiving: " + text);
}

void ArchiveRun::Run(const ArchiveRunSettings& settings, const Sources& sources)
{
    if (!m_manual && settings.on == 0)
        return;
    const platform::TimePoint now = m_context.clock.Now();
    const ArchiveStateStore states(m_context.store, m_context.registryKey, m_kind.state);
    const auto state = states.Read();
    if (!state) {
        // Taking an unreadable store for a first start would archive everything again.
        Report("archiving skipped: the archiving state cannot be read: " + state.Error().text);
        return;
    }
    DefaultFolder(settings.folder);
    if (settings.period < 0 || settings.period >= static_cast<int>(std::size(kPeriods))) {
        Report("archiving skipped: unknown archiving period " + std::to_string(settings.period));
        return;
    }
    const PeriodInfo& period = kPeriods[settings.period];
    const auto last = state.Value().lastTime;
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    // Equal is not due: a daily run at 10:00 runs again the next day at 10:00:01.
    if (last && nowSeconds - std::chrono::seconds(*last) <= period.length) {
        Show("time to archive has not come yet", false);
        return;
    }
    // The run's time is stored before any file is touched: the next run takes the files that
    // changed since this one began, whatever becomes of this one. A run that failed is logged;
    // taking its files again would put every file into the archive once more at every run
    // while the failure lasts.
    if (auto stored = states.StoreRun(now); !stored) {
        Report("archiving skipped: the archiving state cannot be stored: " + stored.Error().text);
        return;
    }
    const bool firstRun = !state.Value().firstRunDone;
    const std::string date = platform::FormatLocalTime(now, firstRun ? "%Y_%m_%d" : period.dateFormat);
    m_archivePath = std::filesystem::path(settings.folder) /
                    (std::string(m_kind.archivePrefix) + (firstRun ? "All_" : "") + date + ".zip");
    ArchiveWindow window{std::nullopt, platform::TimePoint(std::chrono::seconds(StoredSeconds(now)))};
    if (!firstRun && last)
        window.since = platform::TimePoint(std::chrono::seconds(*last));

    ArchivePass pass(settings.deleteMode);
    if (pass.Archives() && !OpenArchive(pass, settings.folder))
        return;
    const auto started = std::chrono::steady_clock::now();
    const bool selected = sources(pass, window);
    if (!Commit(pass, started) || !selected)
        Log("archiving incomplete: the files not archived by this run are not taken again");
}

void ArchiveRun::DefaultFolder(std::string& folder) const
{
    if (!folder.empty())
        return;
    const std::string fallback = m_context.config.m_strDataFolder + "Archives";
    Log("Archiving folder " + folder + " does not exist. Set default to " + fallback);
    folder = fallback;
}

bool ArchiveRun::OpenArchive(ArchivePass& pass, const std::string& folder) const
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const platform::Result<void> opened =
        error ? platform::IoFailure("mkdir", folder, error.value())
              : pass.Open(m_archivePath, ArchiveAccessBeside(m_context.config.m_strDataFolder));
    if (opened)
        return true;
    Report("Archiving error cannot create archive " + m_archivePath.string() + m_kind.createFailureGlue +
           opened.Error().text + m_kind.createFailureEnd);
    return false;
}

bool ArchiveRun::AddFolderFiles(ArchivePass& pass, const std::filesystem::path& folder, const char* extension,
                                const ArchiveWindow& window, const Keep& keep, int& added) const
{
    const auto files = CollectArchiveFiles(folder, extension, window);
    if (!files) {
        Report("Archiving error for folder " + folder.string() + " : " + files.Error().text);
        return false;
    }
    bool all = true;
    for (const ArchiveFileEntry& file : files.Value()) {
        const auto kept = keep(file.path);
        if (!kept) {
            LeaveForTheNextRun(file, kept.Error());
            continue;
        }
        if (auto recorded = pass.Add(file, kept.Value()); !recorded) {
            Report("Archiving error for file " + file.path.string() + " : " + recorded.Error().text);
            all = false;
        } else if (pass.Archives()) {
            ++added;
        }
    }
    return all;
}

// Archived now and again by the next run, the file would lie in two archives.
void ArchiveRun::LeaveForTheNextRun(const ArchiveFileEntry& file, const platform::Failure& why) const
{
    const auto marked = MarkChanged(file.path);
    Report(why.text + "; " + file.path.string() +
           (marked ? " stays for the next run" : " stays, and the next run cannot take it: " + marked.Error().text));
}

bool ArchiveRun::Commit(ArchivePass& pass, std::chrono::steady_clock::time_point started) const
{
    const auto outcome = pass.Commit();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (!outcome) {
        // Nothing was deleted and an earlier archive of this name is as it was.
        Report("Error while processing archive " + m_archivePath.string() + "\n" + outcome.Error().text + "\n\n");
        return false;
    }
    for (const platform::Failure& missing : outcome.Value().missing)
        Report("Archiving error for file " + missing.text);
    for (const platform::Failure& kept : outcome.Value().notDeleted)
        Log("archived file not deleted: " + kept.text);
    if (pass.ArchivedCount() > 0) {
        // A run that did its work is no failure of the batch run.
        const std::string text = "Archiving Complete of " + std::to_string(pass.ArchivedCount()) + " files (" +
                                 Kilobytes(pass.ArchivedBytes()) + " Kb) in " + std::to_string(elapsed.count()) +
                                 " ms. " + m_archivePath.string();
        Log(text);
        Show(text, true);
    } else if (pass.CreatedArchive() || !pass.Archives()) {
        // libzip writes no file for an archive without entries: the new archive is gone.
        const std::string text = "empty archive , deleting " + m_archivePath.string();
        if (m_kind.logsEmptyArchive)
            Log(text);
        Show(text, true);
    } else {
        // An archive of the period's name that an earlier run wrote, and nothing new since: the
        // run had no work, which is no failure; the earlier entries stay.
        const std::string text = "no new files for archive " + m_archivePath.string() + "; its earlier entries are kept";
        Log(text);
        Show(text, true);
    }
    return outcome.Value().missing.empty();
}

}  // namespace kvArchive
