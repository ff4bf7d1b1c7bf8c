// CLogging: the log writer. WriteOldLogEntry appends a time-stamped line to the daily file of
// its log kind in "<data folder>/Logs"; WriteTransferLog appends one line per received or
// delivered mail to the daily transfer log there. Each call opens, appends and closes its
// file; nothing is buffered. Neither call throws or reports a failure to its caller: a
// folder that cannot be created or a file that cannot be opened or written loses the entry,
// and the first such loss of the process is named through the failure sink (ReportFailure).
// Files are UTF-8 with LF line ends, mode 0640, one per kind and local day. An entry is one
// line: CR and LF inside its text are written as "\r" and "\n" (line breaks at its start and
// end stay, as blank lines around it), so text from a mail or a server cannot forge entries.
// Entries, failure and notice lines go out with the passwords of links and connection texts
// masked (util::MaskPasswordValues), whoever wrote them.
// One instance in the application object; main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/LogLine.h"
#include "platform/Result.h"

// What the writer needs to know of the configuration and the process. The application copies
// it in after loading the configuration and whenever the logging settings change.
struct LogSettings {
    std::string dataFolder;  // ends with '/'; empty: nothing is written
    int OldLogFormat = 1;    // logging on at all
    int LogLevel = 3;        // highest level written
    std::string version;
    std::string windowsVersion;
};

class CLogging {
public:
    explicit CLogging(const platform::IClock& clock = platform::DefaultClock()) : m_clock(&clock) {}
    virtual ~CLogging() = default;

    void Configure(LogSettings settings) { m_settings = std::move(settings); }
    const LogSettings& Settings() const { return m_settings; }

    void WriteOldLogEntry(int level, int kind, std::string_view text, int removeNewlines = 0) const noexcept;
    void WriteTransferLog(std::string_view server, std::string_view location, int direction, long long size,
                          std::string_view sender, std::string_view recipient, int status) const noexcept;

    // A step of a run that failed for an account, a server, a feed or an archive (not for a
    // single mail), or a log that could not be written: one short line naming it and the
    // cause, never a password. The step logs
    // its own line as well; the sink is how a batch run shows the failure to cron or systemd
    // (standard error and the exit code). Without a sink the line is dropped.
    using FailureSink = std::function<void(std::string_view)>;
    void SetFailureSink(FailureSink sink) { m_failureSink = std::move(sink); }
    void ReportFailure(std::string_view text) const noexcept;
    // A line for the same reader about something that is no failure of the step (an item mail
    // that may arrive twice): a batch run shows it on standard error and keeps its exit code.
    // Masked as a failure line is; without a sink the line is dropped.
    void SetNoticeSink(FailureSink sink) { m_noticeSink = std::move(sink); }
    void ReportNotice(std::string_view text) const noexcept;

    // The file name of `kind` for the local date "%Y-%m-%d" ("sorvanesend_2026-12-12.log"),
    // empty for a kind without a file.
    static std::string LogFileName(int kind, std::string_view date);
    // The local date "%Y-%m-%d" of a file name the writer gives a daily log (each kind's file
    // and the transfer log "Sorvane_<date>.log"); nullopt for any other name.
    static std::optional<std::string> DailyLogDate(std::string_view fileName);
    // The full path of today's file of `kind`; empty without a data folder or for a kind
    // without a file.
    std::string TodaysLogFilePath(int kind) const;
    // The full path of today's transfer log; empty without a data folder.
    std::string TodaysTransferLogPath() const;

private:
    static void PassMasked(const FailureSink& sink, std::string_view text) noexcept;
    void Append(const std::string& path, const std::string& header, const std::string& line) const;
    // `what`: the Logs folder, or a log file that the reason names.
    void NameUnwritableLog(const std::string& what, const platform::Failure& why) const;
    std::string LogsFolder() const;
    std::string LogFilePath(int kind, platform::TimePoint now) const;
    std::string TransferLogPath(platform::TimePoint now) const;
    std::string HeaderLines(platform::TimePoint now) const;

    const platform::IClock* m_clock;
    LogSettings m_settings;
    FailureSink m_failureSink;
    FailureSink m_noticeSink;
    mutable bool m_namedUnwritableLog = false;
};
