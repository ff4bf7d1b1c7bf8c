// CLogPage: the model of the log page. Its rows are the logging settings (the daily log files
// on or off, the log level, the stored-only shortening values) and the log archiving settings
// (ArchiveSettingsRows), read from the configuration once and written back by CommitSettings.
// The level row offers the levels 1 to 3; a configured level outside them (the writer's detail
// level 4, say) is shown as it is and stored unchanged until the admin picks one of the offered
// levels. "View Logs" opens the data folder's Logs folder; "Archive Logs Now" commits the rows
// and runs the log archiving.
// Main (UI) thread only.
#pragma once

#include <string>

#include "console/model/ArchiveNow.h"
#include "console/model/ArchiveSettingsRows.h"
#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "platform/LogLine.h"

namespace console {

// The levels the level row offers, lowest first.
inline constexpr int kLowestLogLevel = LogLevelNormal;
inline constexpr int kHighestLogLevel = LogLevelVerbose;

// The number at the start of the "Max Log Size (KB)" text: leading blanks and a sign are
// allowed and anything after the digits is ignored ("512KB" gives 512); no digits give 0, and a
// number past the range of int gives the nearest limit.
int LeadingNumber(const std::string& text);

class CLogPage : public CFormViewEx {
public:
    CLogPage(CMasterConfig& config, ConsoleBackend& backend, Launcher& launcher, ArchiveNowServices services);

    void CommitSettings() override;
    void ViewLogs();
    // Commits the rows, then runs the log archiving at once (also while it is off).
    void ArchiveLogsNow();

    int Detailed() const { return m_detailed; }
    void SetDetailed(int on) { m_detailed = on; }
    // The configured level until one is chosen; it may lie outside the offered levels.
    int Level() const { return m_level; }
    // The chosen level; one outside the offered levels is taken as the nearest offered one.
    void SetLevel(int level);
    int ShortenLog() const { return m_shorten; }
    void SetShortenLog(int on) { m_shorten = on; }
    const std::string& MaxSizeText() const { return m_maxSizeText; }
    void SetMaxSizeText(std::string text) { m_maxSizeText = std::move(text); }
    ArchiveSettingsRows& Rows() { return m_rows; }

protected:
    void Fill() override;

private:
    ConsoleBackend& m_backend;
    Launcher& m_launcher;
    ArchiveNowServices m_services;
    int m_detailed = 1;
    int m_level = LogLevelVerbose;
    int m_shorten = 0;
    std::string m_maxSizeText;
    ArchiveSettingsRows m_rows;
};

}  // namespace console
