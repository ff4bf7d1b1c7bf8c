#include "logging/CLogging.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"
#include "platform/UniqueFd.h"
#include "util/CUtility.h"
#include "util/PasswordValues.h"
#include "util/Text.h"

namespace {

constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";
constexpr const char* kDateFormat = "%Y-%m-%d";

std::string_view LogFileWord(int kind)
{
    switch (kind) {
    case LogKindReceive: return "sorvanereceive_";
    case LogKindSend: return "sorvanesend_";
    case LogKindRss: return "sorvanerss_";
    case LogKindAdmin: return "sorvaneadmin_";
    case LogKindUpdate: return "sorvaneupdate_";
    case LogKindReporting: return "sorvanereporting_";
    default: return {};  // the timing kind and unknown kinds have no file: the entry is dropped
    }
}

// The transfer log's name before its date.
constexpr std::string_view kTransferLogWord = "Sorvane_";
constexpr int kKindsWithFiles[] = {LogKindReceive, LogKindSend, LogKindRss, LogKindAdmin, LogKindUpdate,
                                   LogKindReporting};

// "%Y-%m-%d" as the writer formats it: four, two and two digits.
bool IsDateText(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

// The date of "<word><date>.log"; nullopt when `name` is not of that form.
std::optional<std::string> DateAfterWord(std::string_view name, std::string_view word)
{
    constexpr std::string_view kEnding = ".log";
    if (!name.starts_with(word) || !name.ends_with(kEnding))
        return std::nullopt;
    const std::string_view date = name.substr(word.size(), name.size() - word.size() - kEnding.size());
    return IsDateText(date) ? std::optional<std::string>(date) : std::nullopt;
}

// EEXIST is the usual case. Any other failure is kept: it is the cause when the file then
// cannot be opened.
std::optional<platform::Failure> CreateFolderIfMissing(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0750) == 0 || errno == EEXIST)
        return std::nullopt;
    return platform::IoFailure("mkdir", folder, errno);
}

// Why an entry did not reach its file: the Logs folder (it cannot be made, is no folder, or
// this user may not make or open the files in it) or the day file itself (one this user may
// not write, no regular file, a failed write).
struct LostEntry {
    bool inFolder = false;
    platform::Failure why;
};

// The open failures that the folder causes, not the one file. A refusal of a file that is
// there (another user's day file, mode 0640) is the file's own: the folder let it be found.
bool FolderKeepsFilesOut(int error, const std::string& path)
{
    if (error == EACCES || error == EPERM) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) != 0;
    }
    return error == ENOENT || error == ENOTDIR || error == EROFS;
}

// Opens, appends and closes, so no handle outlives the entry and a file deleted by the log
// archiving is simply started again. `header` goes in front only while the file is empty.
std::optional<LostEntry> AppendToFile(const std::string& path, const std::string& header, const std::string& line)
{
    // A symbolic link or other non-file planted under a log's name is never written through
    // (O_NOFOLLOW; O_NONBLOCK so a FIFO cannot stall the writer until it is refused below).
    const platform::UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0640));
    if (!fd.IsOpen()) {
        const int error = errno;
        return LostEntry{FolderKeepsFilesOut(error, path), platform::IoFailure("open", path, error)};
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return LostEntry{false, platform::IoFailure("fstat", path, errno)};
    if (!S_ISREG(info.st_mode))
        return LostEntry{false, platform::TemporaryFailure(path + " is not a regular file")};
    const bool isNew = info.st_size == 0;
    // One write per entry, so an entry is never interleaved with another one.
    if (auto written = platform::WriteAll(fd.Get(), isNew ? header + line : line, path); !written)
        return LostEntry{false, written.Error()};
    return std::nullopt;
}

// The time prefix ends with a blank and the format puts one more before the text. An entry
// stays on its one line: CR and LF inside it (a header value, a server's reply) are written
// as "\r" and "\n", so no text can start a line that passes for an entry of its own. Line
// breaks at its start and end are the entry's layout, blank lines around it; those at the
// start go before the time, so whatever follows them still stands behind a time of the writer.
std::string EntryLine(const std::string& time, std::string_view entry)
{
    const size_t first = entry.find_first_not_of("\r\n");
    if (first == std::string_view::npos)
        return time + "  " + std::string(entry) + "\n";
    const size_t end = entry.find_last_not_of("\r\n") + 1;
    return std::string(entry.substr(0, first)) + time + "  " + util::EscapeLineBreaks(entry.substr(first, end - first)) +
           std::string(entry.substr(end)) + "\n";
}

}  // namespace

std::string CLogging::LogFileName(int kind, std::string_view date)
{
    const std::string_view word = LogFileWord(kind);
    if (word.empty())
        return {};
    return std::string(word) + std::string(date) + ".log";
}

std::optional<std::string> CLogging::DailyLogDate(std::string_view fileName)
{
    for (const int kind : kKindsWithFiles)
        if (auto date = DateAfterWord(fileName, LogFileWord(kind)))
            return date;
    return DateAfterWord(fileName, kTransferLogWord);
}

std::string CLogging::LogsFolder() const
{
    if (m_settings.dataFolder.empty())
        return {};
    return m_settings.dataFolder + "Logs";
}

std::string CLogging::LogFilePath(int kind, platform::TimePoint now) const
{
    const std::string name = LogFileName(kind, platform::FormatLocalTime(now, kDateFormat));
    if (name.empty() || LogsFolder().empty())
        return {};
    return LogsFolder() + "/" + name;
}

std::string CLogging::TransferLogPath(platform::TimePoint now) const
{
    if (LogsFolder().empty())
        return {};
    return LogsFolder() + "/" + std::string(kTransferLogWord) + platform::FormatLocalTime(now, kDateFormat) + ".log";
}

std::string CLogging::TodaysLogFilePath(int kind) const
{
    return LogFilePath(kind, m_clock->Now());
}

std::string CLogging::TodaysTransferLogPath() const
{
    return TransferLogPath(m_clock->Now());
}

std::string CLogging::HeaderLines(platform::TimePoint now) const
{
    std::string version = "#Version: " + m_settings.version + "\n";
    std::replace(version.begin(), version.end(), ',', '.');
    return "#Software: dravel Sorvane\n" + version + "#Windows Version: " + m_settings.windowsVersion + "\n" +
           "#Date: " + platform::FormatLocalTime(now, kTimeFormat) + "\n";
}

void CLogging::WriteOldLogEntry(int level, int kind, std::string_view text, int removeNewlines) const noexcept
{
    if (m_settings.OldLogFormat == 0 || level > m_settings.LogLevel)
        return;
    try {
        const platform::TimePoint now = m_clock->Now();
        const std::string path = LogFilePath(kind, now);
        if (path.empty())
            return;
        std::string entry(text);
        if (removeNewlines != 0)
            entry.erase(std::remove(entry.begin(), entry.end(), '\n'), entry.end());
        Append(path, HeaderLines(now),
               EntryLine(platform::FormatLocalTime(now, kTimeFormat), util::MaskPasswordValues(entry)));
    } catch (const std::exception&) {
        // Out of memory: the entry is lost.
    }
}

void CLogging::WriteTransferLog(std::string_view server, std::string_view location, int direction, long long size,
                                std::string_view sender, std::string_view recipient, int status) const noexcept
{
    try {
        const platform::TimePoint now = m_clock->Now();
        const std::string path = TransferLogPath(now);
        if (path.empty())
            return;
        const std::string line = platform::FormatLocalTime(now, kTimeFormat) + " " +
                                 (direction == TransferSend ? "SEND " : "RETR ") + std::to_string(status) + " " +
                                 CUtility::MakeLogField(server) + " " + CUtility::MakeLogField(location) + " " +
                                 std::to_string(size) + " " + CUtility::MakeLogField(sender) + " " +
                                 CUtility::MakeLogField(recipient) + " \n";
        Append(path, {}, line);
    } catch (const std::exception&) {
        // Out of memory: the line is lost.
    }
}

void CLogging::Append(const std::string& path, const std::string& header, const std::string& line) const
{
    const std::optional<platform::Failure> folderMissing = CreateFolderIfMissing(LogsFolder());
    const auto lost = AppendToFile(path, header, line);
    if (!lost)
        return;
    if (folderMissing || lost->inFolder)
        NameUnwritableLog("the log folder " + LogsFolder(), folderMissing.value_or(lost->why));
    else
        NameUnwritableLog("a log file", lost->why);  // the reason names the file
}

// The entry is lost; the run is told once per process, as a failed step. Without a sink (the
// console, or the start-up lines before a batch run) the next entry that fails tells it.
void CLogging::NameUnwritableLog(const std::string& what, const platform::Failure& why) const
{
    if (m_namedUnwritableLog || !m_failureSink)
        return;
    m_namedUnwritableLog = true;
    ReportFailure(what + " cannot be written: " + why.text);
}

void CLogging::ReportFailure(std::string_view text) const noexcept { PassMasked(m_failureSink, text); }

void CLogging::ReportNotice(std::string_view text) const noexcept { PassMasked(m_noticeSink, text); }

void CLogging::PassMasked(const FailureSink& sink, std::string_view text) noexcept
{
    if (!sink)
        return;
    try {
        sink(util::MaskPasswordValues(text));
    } catch (const std::exception&) {
        // A sink that cannot take the line loses it; the step's log line stays.
    }
}
