/*
 * Fills one statistics row from a parsed mail: its id, addresses, subject and account, the given
 * status, the size in kilobytes and an attachment flag.
 */
#include "engine/StatisticsRow.h"

_ReportMail StatisticsRowOf(const kvSpamScanFramework::CMessage& message, const std::string& id,
                            const std::string& account, std::uint64_t bytes, int status)
{
    _ReportMail row;
    row.File = id;
    row.Receiver = message.m_strTo;
    row.Sender = message.m_strFrom;
    row.Account = account;
    row.Subject = message.m_strSubject;
    // Kilobytes as a fraction, not rounded: 1536 bytes give 1.5.
    row.Size = static_cast<double>(bytes) / 1024.0;
    row.MailStatus = status;
    // Only 0 or 1, however many attachments the mail has.
    row.Attachment = message.m_attachments.empty() ? 0 : 1;
    return row;
}
