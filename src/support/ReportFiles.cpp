/*
 * Lists the files a support report may take. ReportSourcesOf gathers the data, program and spool
 * folders and the newest settings backup from the configuration. ReportFileTable turns them into
 * an ordered list of paths, each with a kind. A path is listed only where something stands under
 * it, and each path only once; reading or refusing it is left to the reader. SettingsBackups
 * separately lists every settings backup in a folder.
 */
#include "support/ReportFiles.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "spool/AccountSpool.h"
#include "statistics/HeldRowsMarker.h"

namespace support {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFiles[] = {"TelmoraSorvane.xml", "TelmoraSorvaneRss.xml", "TelmoraSpamLists.xml",
                                          "TelmoraScheduledDeleting.xml"};
constexpr const char* kLegacyFile = "zanticfg.xml";
constexpr const char* kLogsFolder = "Logs";

// Whether anything stands at `path`, a link whose target is missing included.
bool IsThere(const fs::path& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present; any lookup error
    // counts as absent.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

void AddIfThere(std::vector<ReportFile>& files, const fs::path& path, ReportFileKind kind)
{
    // An empty path is skipped. Duplicates are compared as paths, so a path that comes twice keeps
    // its first kind and position.
    if (!path.empty() && IsThere(path) &&
        std::none_of(files.begin(), files.end(), [&path](const ReportFile& file) { return file.path == path; }))
        files.push_back({path, kind});
}

struct DailyLog {
    std::string date;
    fs::path path;
};

// The daily logs of the Logs folder, newest first; of one day in the order of their names.
std::vector<DailyLog> DailyLogsNewestFirst(const fs::path& dataFolder)
{
    std::vector<DailyLog> logs;
    std::error_code error;
    // With the error_code overload, a missing Logs folder yields no entries instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder / kLogsFolder, error))
        if (auto date = CLogging::DailyLogDate(entry.path().filename().string()))
            logs.push_back({std::move(*date), entry.path()});
    std::sort(logs.begin(), logs.end(), [](const DailyLog& a, const DailyLog& b) {
        // Dates are compared as text, largest first; logs of one date go by path ascending, which
        // makes the order stable.
        return a.date != b.date ? a.date > b.date : a.path < b.path;
    });
    return logs;
}

}  // namespace

ReportSources ReportSourcesOf(const CMasterConfig& config, const std::string& programFolder)
{
    ReportSources sources;
    sources.dataFolder = config.m_strDataFolder;
    sources.programFolder = programFolder;
    sources.newestMainBackup = config.NewestMasterXmlBackup();
    for (const auto& account : config.m_accounts)
        sources.spoolFolders.emplace_back(AccountSpool::Of(*account, config.m_strDataFolder).Folder());
    return sources;
}

std::vector<ReportFile> ReportFileTable(const ReportSources& sources)
{
    std::vector<ReportFile> files;
    for (const char* name : kSettingsFiles)
        AddIfThere(files, sources.dataFolder / name, ReportFileKind::Settings);
    AddIfThere(files, sources.newestMainBackup, ReportFileKind::Settings);
    // An empty program folder means the legacy file is not looked for at all, rather than looked
    // for under a relative path.
    if (!sources.programFolder.empty())
        AddIfThere(files, sources.programFolder / kLegacyFile, ReportFileKind::Settings);
    AddIfThere(files, sources.dataFolder / HeldRowsMarker::kFileName, ReportFileKind::Marker);
    for (const fs::path& folder : sources.spoolFolders) {
        const AccountSpool spool(folder.string());
        AddIfThere(files, spool.UidValidityPath(), ReportFileKind::Record);
        AddIfThere(files, spool.PendingDeletionsPath(), ReportFileKind::Record);
    }
    // Daily logs come from listing the folder, so they are appended without the presence and
    // duplicate check.
    for (DailyLog& log : DailyLogsNewestFirst(sources.dataFolder))
        files.push_back({std::move(log.path), ReportFileKind::DailyLog});
    return files;
}

std::vector<fs::path> SettingsBackups(const fs::path& dataFolder)
{
    std::vector<fs::path> backups;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, error)) {
        const std::string name = entry.path().filename().string();
        // Matches "_backup_" anywhere in a name ending ".xml", e.g. "x_backup_1.xml". The result
        // is sorted by the whole path as text, and a missing folder gives an empty list.
        if (name.find("_backup_") != std::string::npos && name.ends_with(".xml"))
            backups.push_back(entry.path());
    }
    std::sort(backups.begin(), backups.end());
    return backups;
}

}  // namespace support
