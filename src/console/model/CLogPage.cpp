/*
 * Parses the max-size text and moves the log page's values between the configuration and the page.
 * Fill copies the settings and the archive rows in, and CommitSettings writes them back.
 * ArchiveLogsNow commits before archiving, so the run uses what the page shows.
 */
#include "console/model/CLogPage.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "config/CMasterConfig.h"
#include "console/model/PropertyRows.h"
#include "platform/StringIds.h"

namespace console {

int LeadingNumber(const std::string& text)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return 0;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    long long value = 0;
    // One past the int maximum, so a negative magnitude can reach the int minimum exactly:
    // "-99999999999" gives -2147483648, while "99999999999" gives 2147483647.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at)
        value = std::min(value * 10 + (text[at] - '0'), kLimit);
    // A lone sign with no digits leaves value at 0, so "-" gives 0.
    value = negative ? -value : std::min(value, kLimit - 1);
    return static_cast<int>(value);
}

CLogPage::CLogPage(CMasterConfig& config, ConsoleBackend& backend, Launcher& launcher, ArchiveNowServices services)
    : CFormViewEx(config), m_backend(backend), m_launcher(launcher), m_services(std::move(services)),
      m_rows(string_id::kDeleteLogsAfterArchiving, string_id::kDeleteLogsWithoutArchiving)
{
}

void CLogPage::Fill()
{
    const CMasterConfig& config = Config();
    m_detailed = config.OldLogFormat;
    m_level = config.LogLevel;
    m_shorten = config.m_bShortenLog;
    m_maxSizeText = FormatNumberRow(config.m_nShortenLogLength);
    m_rows.Fill(LogArchiveFields(Config()));
}

void CLogPage::SetLevel(int level)
{
    // A level above the highest offered becomes the highest, and one below the lowest becomes the
    // lowest.
    m_level = std::clamp(level, kLowestLogLevel, kHighestLogLevel);
}

void CLogPage::CommitSettings()
{
    CMasterConfig& config = Config();
    config.OldLogFormat = m_detailed;
    config.m_bShortenLog = m_shorten;
    // Text without leading digits stores 0; the text itself is not kept.
    config.m_nShortenLogLength = LeadingNumber(m_maxSizeText);
    m_rows.Commit(LogArchiveFields(config));
    config.LogLevel = m_level;
}

void CLogPage::ViewLogs()
{
    m_backend.OpenLogsFolder(m_launcher);
}

void CLogPage::ArchiveLogsNow()
{
    CommitSettings();
    m_backend.ArchiveNow(ArchiveNowKind::Logs, m_services);
}

}  // namespace console
