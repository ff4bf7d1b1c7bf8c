// ReportFiles: the files a support report takes, and no others. The report goes to the maker,
// so it takes the program's own files and never a mail (an account's spool, "Attachments",
// "BadEmails"), a crash report (it may hold a password) or any other file:
//
//   | what        | files                                                                      |
//   |-------------|----------------------------------------------------------------------------|
//   | settings    | TelmoraSorvane.xml, TelmoraSorvaneRss.xml, TelmoraSpamLists.xml,           |
//   |             | TelmoraScheduledDeleting.xml, the newest TelmoraSorvane_backup_<time>.xml, |
//   |             | the zanticfg.xml the program would read (in its own folder)                |
//   | marker      | TelmoraStatisticsDatabase.txt (a path; goes as it is)                      |
//   | records     | each account's ".uidvalidity" and ".pending-deletions" (IDs only)          |
//   | daily logs  | the files of "Logs" named as the log writer names its daily logs           |
//
// Only names that are there are listed, whatever stands under them: whether it is a regular
// file is the reader's to say. Reads the folders when called; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class CMasterConfig;

namespace support {

enum class ReportFileKind { Settings, Marker, Record, DailyLog };

struct ReportFile {
    std::filesystem::path path;
    ReportFileKind kind = ReportFileKind::Settings;
};

// Where the report's files are.
struct ReportSources {
    std::filesystem::path dataFolder;
    std::filesystem::path programFolder;  // where zanticfg.xml is read; empty: nowhere
    std::filesystem::path newestMainBackup;  // empty: none
    std::vector<std::filesystem::path> spoolFolders;
};

// The sources of the configuration's data folder and accounts, and of the program folder.
ReportSources ReportSourcesOf(const CMasterConfig& config, const std::string& programFolder);

// The table's files that are there, in the order the report adds them: the settings, the
// marker, the records, then the daily logs newest first (by the date in their names).
std::vector<ReportFile> ReportFileTable(const ReportSources& sources);

// Every backup of a settings file in the data folder ("<name>_backup_<time>.xml"), the one
// the report sends included.
std::vector<std::filesystem::path> SettingsBackups(const std::filesystem::path& dataFolder);

}  // namespace support
