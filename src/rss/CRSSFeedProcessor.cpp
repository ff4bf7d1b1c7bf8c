#include "rss/CRSSFeedProcessor.h"

#include "config/CSMTPConfig.h"
#include "engine/WarningMail.h"
#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"
#include "platform/LogLine.h"
#include "rss/FeedDocument.h"
#include "rss/FeedItemMail.h"
#include "rss/FeedLink.h"
#include "rss/NewItems.h"
#include "smtp/SmtpSubmission.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

void LogRss(const EngineContext& context, const std::string& text)
{
    context.log.WriteOldLogEntry(LogLevelNormal, LogKindRss, text);
}

// The lines of one item's mail, to the RSS log. The server has taken the mail when QUIT
// fails: that does not make it unsent.
SubmissionLines RssSendLines()
{
    return {LogKindRss, "RSS Sender : Failed to connect to email server : ", "Failed to send the SMTP message, error: ",
            "RSS Sender : QUIT after the mail was accepted: "};
}

}  // namespace

CRSSFeedProcessor::CRSSFeedProcessor(const EngineContext& context, net::HttpDownload& http, CFeedSource source)
    : Source(std::move(source)), m_context(context), m_http(http)
{
    Source.StateChanged = 0;
    DownloadFeed(Source.Link, Source.Destination);
}

void CRSSFeedProcessor::SetStatus(const std::string& status)
{
    if (Source.Status == status)
        return;
    Source.Status = status;
    Source.StateChanged = 1;
}

void CRSSFeedProcessor::DownloadFeed(const std::string& link, const std::string& destination)
{
    std::string body;
    const auto response = m_http.Get(link, [&body](std::string_view piece) {
        body.append(piece);
        return true;
    });
    if (!response) {
        MarkFailed(destination, "rss exception on " + FeedLinkShown(link) + ": " + response.Error().text);
        return;
    }
    // A 304 carries no document: this client never asks conditionally, so it is a broken answer.
    const long status = response.Value().status;
    if (status >= 400 || status == 304) {
        MarkFailed(destination, "RSS Failed to download HTTP status " + std::to_string(status) +
                                    " returned: " + response.Value().statusText);
        return;
    }
    SetStatus("");
    ReadDocument(body);
}

void CRSSFeedProcessor::ReadDocument(const std::string& body)
{
    auto items = ParseFeedDocument(body, Source);
    if (!items) {
        Fail("RSS feed " + FeedLinkShown(Source.Link) + " not read: " + items.Error().text);
        return;
    }
    Items = SelectNewItems(items.Value(), Source.LastCheck);
}

// The warning goes out when the feed turns to failing, not again while it keeps failing: the
// status is stored with the feed, so the next run knows.
void CRSSFeedProcessor::MarkFailed(const std::string& destination, const std::string& cause)
{
    Fail(cause);
    m_downloadFailed = true;
    if (util::EqualsNoCase(Source.Status, kInvalidLinkStatus))
        return;
    SendWarningEmail(m_context, destination, "Invalid Rss Link", WarningRss,
                     "\n Your Rss Link : " + FeedLinkShown(Source.Link) + " \t was not downloaded succesfull. Check if still exist.",
                     "RSS", nullptr);
    SetStatus(kInvalidLinkStatus);
}

void CRSSFeedProcessor::SendFeedItems(const std::string& destination, int serverIndex)
{
    const std::vector<CSMTPConfig>& servers = m_context.config.m_smtpServers;
    if (serverIndex < 0 || serverIndex >= static_cast<int>(servers.size())) {
        m_context.log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                                       "invalid default smtp server index: " + std::to_string(serverIndex) +
                                           " >= " + std::to_string(servers.size()));
        return;
    }
    const CSMTPConfig& server = servers[static_cast<size_t>(serverIndex)];
    for (size_t index = 0; index < Items.size(); ++index) {
        const CSMTPMessage message =
            ComposeFeedItemMail(Source.Description, Items[index], server.Postmaster, destination, m_context.clock);
        // The items not mailed stay new: LastCheck has not moved past them.
        if (!SendItem(server, message))
            return;
        const std::string marker = MarkerAfterAccepted(Items, index, Source.LastCheck);
        if (marker != Source.LastCheck) {
            Source.LastCheck = marker;
            Source.StateChanged = 1;
        }
    }
}

bool CRSSFeedProcessor::SendItem(const CSMTPConfig& server, const CSMTPMessage& message)
{
    LoggedWording wording(m_context.log, RssSendLines());
    SmtpSubmission submission(m_context.log, m_context.computerName);
    if (submission.Submit(AccessOf(server), ComposedMessage(message), wording) != SubmissionResult::Accepted) {
        // The cause is in the RSS log, written by the wording above.
        m_context.log.ReportFailure("RSS feed " + FeedLinkShown(Source.Link) + ": item mail to " +
                                    message.m_To.front().m_sEmailAddress + " not sent (see the RSS log)");
        return false;
    }
    LogRss(m_context, "RSS item mailed to " + message.m_To.front().m_sEmailAddress + ": " + message.m_sSubject);
    return true;
}

bool CRSSFeedProcessor::Fail(const std::string& text) const
{
    LogRss(m_context, text);
    m_context.log.ReportFailure("RSS feed " + FeedLinkShown(Source.Link) + ": " + text);
    return false;
}

}  // namespace kvRSSFramework
