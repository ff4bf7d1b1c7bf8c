/*
 * Decides whether the receive run downloads a mail under the configured size limit, and whether it
 * stops for the mail count limit. TestSizeLimitWindow parses the "HH:MM" edges of the size limit's
 * time window and compares them with the local time of day; the limit applies while the window is
 * open. SizeLimitAllowsDownload then applies it per kind: for both IMAP and POP3 a mail at or
 * above the limit is downloaded only while the window is closed, so a malformed window holds it
 * back. IMAP logs its decision for every mail checked, while POP3 consults the window only for
 * large mails and also passes warnings to the caller's LimitWarning.
 */
#include "receive/MailLimits.h"

#include <cstdlib>
#include <ctime>
#include <optional>

#include "logging/CLogging.h"
#include "platform/LogLine.h"

namespace {

void Log(const CLogging& log, const std::string& text)
{
    log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, text);
}

bool HasColonAfterStart(const std::string& text)
{
    // The hour needs at least one character before the ':', so ":30" is malformed.
    const size_t colon = text.find(':');
    return colon != std::string::npos && colon != 0;
}

// Seconds after midnight of "HH:MM[...]" (HasColonAfterStart holds): the hour before the first
// ':', the minute read from its digits after it (so seconds are ignored). Nothing when the
// hour or minute is out of range.
std::optional<int> WindowEdge(const std::string& text)
{
    const size_t colon = text.find(':');
    // strtol reads the hour from the start and stops at the ':'; the minute reading stops at the
    // next non-digit, so "07:30:15" gives 7*3600 + 30*60 = 27000.
    const long hour = std::strtol(text.c_str(), nullptr, 10);
    const long minute = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return static_cast<int>(hour * 3600 + minute * 60);
}

bool IsOpen(int start, int end, int now)
{
    // Both edges are excluded: in an 08:00 to 18:00 window, 08:00:00 itself is still closed, and
    // equal edges give a window that is never open.
    if (start <= end)
        return now > start && now < end;
    // A window from the evening to the morning holds the time after its start and before its end.
    return now > start || now < end;
}

std::string Kilobytes(std::uint64_t size)
{
    // Rounded down to whole kilobytes: 1535 bytes shows as 1.
    return std::to_string(size / 1024);
}

bool AtOrAboveLimit(const CMasterConfig& config, std::uint64_t size)
{
    // A negative configured size counts as 0, which puts every mail at or above the limit; 500 KB
    // means sizes from 512000 bytes on.
    return size >= static_cast<std::uint64_t>(config.m_nMailSizeKB < 0 ? 0 : config.m_nMailSizeKB) * 1024;
}

SizeLimitWindow WindowNow(const EngineContext& context)
{
    return TestSizeLimitWindow(context.config.m_strMailSizeFrom, context.config.m_strMailSizeTo,
                               context.clock.Now(), context.log);
}

bool Pop3SizeLimit(const EngineContext& context, int mailNumber, std::uint64_t size, const std::string& mailId,
                   const LimitWarning& warn)
{
    const CMasterConfig& config = context.config;
    switch (WindowNow(context)) {
    // A malformed window holds the mail back without logging here; edges out of range were already
    // logged by TestSizeLimitWindow.
    case SizeLimitWindow::Malformed: return false;
    case SizeLimitWindow::Closed:
        Log(context.log, "Mail size limit - time to apply rule is not now (" + config.m_strMailSizeFrom + " - " +
                             config.m_strMailSizeTo);
        return true;
    case SizeLimitWindow::Open: break;
    }
    const std::string text = "Mail size limit applied, pull only mails smaller than " +
                             std::to_string(config.m_nMailSizeKB) + " kb mails, this mail has " + Kilobytes(size) +
                             " kb - do not receive";
    Log(context.log, text);
    if (warn)
        warn("Mail exceeds size limit", "mail nr. " + std::to_string(mailNumber) + ", id " + mailId + "\r\n" + text);
    return false;
}

bool ImapSizeLimit(const EngineContext& context, std::uint64_t size)
{
    const CMasterConfig& config = context.config;
    // A malformed window is not Closed, so a mail at or above the limit stays on the server.
    const bool download = !AtOrAboveLimit(config, size) || WindowNow(context) == SizeLimitWindow::Closed;
    Log(context.log, "Mail size limit used, pull only <" + std::to_string(config.m_nMailSizeKB) + " kb mails , now " +
                         Kilobytes(size) + " kb - receive " + std::to_string(download ? 1 : 0));
    return download;
}

}  // namespace

SizeLimitWindow TestSizeLimitWindow(const std::string& from, const std::string& to, platform::TimePoint now,
                                    const CLogging& log)
{
    if (!HasColonAfterStart(from) || !HasColonAfterStart(to))
        return SizeLimitWindow::Malformed;
    const std::optional<int> start = WindowEdge(from);
    const std::optional<int> end = WindowEdge(to);
    if (!start || !end) {
        Log(log, "Mail size limit: the time window " + from + " - " + to +
                     " has an hour or minute out of range; mails at or above the limit are held back");
        return SizeLimitWindow::Malformed;
    }
    // The time of day comes from the clock's Now in local time, to the second.
    const std::tm local = platform::LocalTime(now);
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return IsOpen(*start, *end, seconds) ? SizeLimitWindow::Open : SizeLimitWindow::Closed;
}

bool SizeLimitAllowsDownload(const EngineContext& context, MailboxKind kind, int mailNumber, std::uint64_t size,
                             const std::string& mailId, const LimitWarning& warn)
{
    const CMasterConfig& config = context.config;
    if (!config.m_bMailSizeOn)
        return true;
    if (kind == MailboxKind::Imap)
        return ImapSizeLimit(context, size);
    // POP3 tests the window only for mails at or above the limit, so a malformed window never
    // holds back a smaller mail.
    if (!AtOrAboveLimit(config, size))
        return true;
    return Pop3SizeLimit(context, mailNumber, size, mailId, warn);
}

bool MailCountLimitEndsLoop(const EngineContext& context, MailboxKind kind, int mailNumber, int mailCount,
                            int receivedCount, const LimitWarning& warn)
{
    const CMasterConfig& config = context.config;
    // The loop ends once receivedCount reaches m_nMailLimit: with a limit of 10, ten received
    // mails end it.
    if (!config.m_bMailLimitOn || receivedCount < config.m_nMailLimit)
        return false;
    if (kind == MailboxKind::Imap) {
        // IMAP stops at the limit however many mails remain.
        Log(context.log, "mail max pull number limit reached: " + std::to_string(receivedCount));
        return true;
    }
    // The POP3 run stops only while mails remain: after the last one there is nothing to stop.
    if (mailNumber >= mailCount)
        return false;
    const std::string text = "number of pulled mails reached maximum pull limit: " + std::to_string(receivedCount);
    Log(context.log, text);
    if (warn)
        warn("Mail pull limit reached", text);
    return true;
}
