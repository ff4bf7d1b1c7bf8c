// CSmtpClient: the attachment security pass before a mail is delivered, and its notices.
//
// The spooled mail is only read: the pass writes the secured copy beside it (complete before
// it gets its name) and the copy is what goes out. The mail stays queued until the server
// accepted the copy, so a crash anywhere leaves it queued or delivered.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "delivery/CSmtpClient.h"
#include "delivery/DeliveryLog.h"
#include "engine/WarningMail.h"
#include "mime/AttachmentNotice.h"
#include "spool/AccountSpool.h"

namespace {

namespace fs = std::filesystem;

std::string NoticeText(const std::vector<kvSpamScanFramework::_MsgAttachment>& attachments,
                       const std::string& attachmentFolder, const std::string& id)
{
    std::string lines;
    for (const auto& attachment : attachments)
        if (attachment.extracted != 0)
            lines += kvSpamScanFramework::StoredFileLine(attachment.name,
                                                         attachmentFolder + "/" + id + "_" + attachment.name) +
                     "\r\n";
    return "Telmora Sorvane has detected and extracted following attachments based on a security rule.\n" +
           std::string(71, '_') + "\n " + lines +
           "\n You can access it on the above locations, or please contact Your administrator or postmaster.\n";
}

}  // namespace

kvSpamScanFramework::ExtractionOutcome CSmtpClient::ExtractAttachments(kvSpamScanFramework::CMessage& message,
                                                                       const std::string& path)
{
    const auto started = std::chrono::steady_clock::now();
    LogSend(m_context.log, "Begin attachment extract ");
    const fs::path mail(path);
    const std::string id = AccountSpool::IdOfPath(path);
    const std::string folder = SpoolFolder();
    const std::string securedName = AccountSpool::SecuredName(id);
    // A copy left by a run that died before the mail was delivered is stale: the mail is still
    // queued and gets a fresh copy now.
    std::error_code ignored;
    fs::remove(fs::path(folder) / securedName, ignored);

    const CMasterConfig& config = m_context.config;
    kvSpamScanFramework::ExtractionSettings settings;
    settings.isGoodType = [&config](std::string_view type) { return config.IsGoodAttachmentType(type); };
    settings.isBadType = [&config](std::string_view type) { return config.IsBadAttachmentType(type); };
    settings.scanAllExceptGoods = config.ScanAllExceptGoods != 0;
    settings.accountFolder = folder;
    settings.securedName = securedName;
    settings.postmaster = config.NoticePostmaster();
    settings.canJudgeTypes = config.AttachmentRuleFault().empty();
    settings.fileIo = &m_context.fileIo;
    const kvSpamScanFramework::ExtractionOutcome outcome =
        kvSpamScanFramework::ExtractMailAttachments(settings, m_context.log, message, path);

    if (!message.m_attachments.empty() && !outcome.securedPath.empty()) {
        const std::string attachmentFolder = folder + "/Attachments";
        if (config.ExtractAttachmentsNotifyUser != 0 || config.ExtractAttachmentsNotifyPM != 0) {
            m_extractionNotice = NoticeText(message.m_attachments, attachmentFolder, id);
            m_extractionSubject = "Attachments Extract  Notification (account  " + m_pAccount->m_strName + " " +
                                  std::to_string(message.m_attachments.size()) + " items)";
        }
        LogSend(m_context.log, "secured email saved as file: " + outcome.securedPath);
    }
    LogSend(m_context.log, "End attachment extract time " + SecondsText(std::chrono::steady_clock::now() - started) +
                               " sec");
    return outcome;
}

// The postmaster notice goes to the server's postmaster and names the mail's sender; the user
// notice goes to each internal recipient of the mail. Never to the sender itself: the notice
// names internal paths and hosts, and a sender address may be forged.
void CSmtpClient::SendExtractionNotices(const std::string& sender, const std::vector<std::string>& recipients)
{
    const CMasterConfig& config = m_context.config;
    if (config.ExtractAttachmentsNotifyPM != 0)
        SendWarningEmail(m_context, sender, m_extractionSubject, WarningAttachmentAdmin, m_extractionNotice, "",
                         m_pAccount);
    if (config.ExtractAttachmentsNotifyUser != 0)
        for (const std::string& recipient : recipients)
            SendWarningEmail(m_context, recipient, m_extractionSubject, WarningAttachmentSender, m_extractionNotice,
                             "", m_pAccount);
}
