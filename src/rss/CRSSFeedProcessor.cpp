#include "rss/CRSSFeedProcessor.h"

#include "config/CSMTPConfig.h"
#include "engine/WarningMail.h"
#include "mime/CSMTPMessage.h"
#include "platform/LogLine.h"
#include "rss/FeedDocument.h"
#include "rss/FeedItemMail.h"
#include "rss/FeedLink.h"
#include "rss/ItemSubmission.h"
#include "rss/RssLog.h"
#include "rss/NewItems.h"
#include "smtp/SmtpSubmission.h"
#include "util/Text.h"

namespace kvRSSFramework {

struct CRSSFeedProcessor::Offer {
    ItemOutcome outcome;
    // One for each entry tried, in route order; the last is the one that took or refused it.
    std::vector<ItemCause> causes;
    int entry = -1;  // the entry that took or refused it; -1 when none did
};

namespace {

bool NoEntryTookIt(ItemOutcome outcome)
{
    return outcome == ItemOutcome::NotOpened || outcome == ItemOutcome::RefusedBeforeRecipient;
}

// How a line names an item: its title, else its link (any password in it masked, as a feed's
// own link is), else the start of its description.
std::string ItemShown(const KeyedItem& keyed)
{
    constexpr std::size_t kShownLength = 60;
    const std::string link = FeedLinkShown(keyed.item.link);
    for (const std::string* text : {&keyed.item.title, &link, &keyed.item.description}) {
        std::string shown = util::FoldWhiteSpace(*text);
        if (shown.size() > kShownLength) {
            std::size_t end = kShownLength;
            while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
                --end;  // not inside a UTF-8 character
            shown = shown.substr(0, end) + "...";
        }
        if (!shown.empty())
            return "'" + shown + "'";
    }
    return "without title, link or description";
}

}  // namespace

CRSSFeedProcessor::CRSSFeedProcessor(const EngineContext& context, net::HttpDownload& http, CFeedSource source)
    : Source(std::move(source)), m_context(context), m_http(http)
{
    Source.StateChanged = 0;
    DownloadFeed(Source.Link, Source.Destination);
}

std::int64_t CRSSFeedProcessor::NowSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_context.clock.Now().time_since_epoch()).count();
}

void CRSSFeedProcessor::SetStatus(const std::string& status)
{
    if (Source.Status == status)
        return;
    Source.Status = status;
    Source.StateChanged = 1;
}

// Every text the step quotes from the server, the download library or the parser is masked
// with the link's secrets: a server may quote back the login it got, plainly or as Base64.
void CRSSFeedProcessor::DownloadFeed(const std::string& link, const std::string& destination)
{
    const util::KnownSecrets secrets = FeedLinkSecrets(link);
    std::string body;
    const auto response = m_http.Get(link, [&body](std::string_view piece) {
        body.append(piece);
        return true;
    });
    if (!response) {
        MarkFailed(destination,
                   "rss exception on " + FeedLinkShown(link) + ": " + secrets.Mask(response.Error().text));
        return;
    }
    // A 304 carries no document: this client never asks conditionally, so it is a broken answer.
    const long status = response.Value().status;
    if (status >= 400 || status == 304) {
        MarkFailed(destination, "RSS Failed to download HTTP status " + std::to_string(status) +
                                    " returned: " + secrets.Mask(response.Value().statusText));
        return;
    }
    // An answer that is no RSS document (no XML, another root) fails as a download does.
    auto items = ParseFeedDocument(body, Source);
    if (!items) {
        const std::string whatCame = secrets.Mask(items.Error().text);
        MarkFailed(destination, whatCame, whatCame);
        return;
    }
    SetStatus("");
    ReadItems(items.Value());
}

void CRSSFeedProcessor::ReadItems(const std::vector<DocumentItem>& items)
{
    m_document = KeyItems(items);
    const std::int64_t now = NowSeconds();
    if (Source.ItemKeys)
        AdoptFormerKeys(*Source.ItemKeys, m_document);
    // A document without items tells nothing of what was mailed before: the feed keeps its
    // LastCheck until one with items comes.
    if (!Source.ItemKeys && !m_document.empty())
        MigrateKeys(m_document, now);
    if (!Source.ItemKeys)
        return;
    RefreshKeys(*Source.ItemKeys, m_document, now);
    Items = SelectNewItems(m_document, *Source.ItemKeys);
    Source.LastCheck = LastCheckOf(m_document, *Source.ItemKeys, Source.LastCheck);
    Source.StateChanged = 1;
}

void CRSSFeedProcessor::MigrateKeys(const std::vector<KeyedItem>& document, std::int64_t now)
{
    Migration migration = MigrateLastCheck(document, Source.LastCheck, now);
    if (!migration.understood)
        LogRss(m_context, "RSS feed " + FeedLinkShown(Source.Link) + ": its LastCheck '" + FeedLinkShown(Source.LastCheck) +
                              "' matches no item and is no date: every item of it counts as new");
    Source.ItemKeys = std::move(migration.keys);
}

// The warning goes out when the feed turns to failing, not again while it keeps failing: the
// status is stored with the feed, so the next run knows. It is set only once a server took the
// warning, so a warning that went nowhere is tried again at the next run.
void CRSSFeedProcessor::MarkFailed(const std::string& destination, const std::string& cause,
                                   const std::string& whatCame)
{
    Fail(cause);
    m_downloadFailed = true;
    if (util::EqualsNoCase(Source.Status, kInvalidLinkStatus))
        return;
    const std::string text = "\n Your Rss Link : " + FeedLinkShown(Source.Link) +
                             " \t was not downloaded succesfull. Check if still exist." +
                             (whatCame.empty() ? "" : "\n" + whatCame + "\n");
    if (SendWarningEmail(m_context, destination, "Invalid Rss Link", WarningRss, text, "RSS", nullptr) == 0)
        SetStatus(kInvalidLinkStatus);
}

bool CRSSFeedProcessor::SendFeedItems(const ItemRoute& route, const SaveState& save)
{
    if (!Items.empty() && route.servers.empty()) {
        m_unsent = Items.size();
        m_unsentCauses = {{-1, route.none}};
        return true;
    }
    // The first cause is the one told: the later ones follow from it or repeat it.
    const auto keepFirstCause = [this](const Offer& offer) {
        if (m_unsentCauses.empty())
            m_unsentCauses = offer.causes;
    };
    for (std::size_t index = 0; index < Items.size(); ++index) {
        const KeyedItem& item = Items[index];
        // The key is stored as soon as the server settled the item, before anything is told or
        // the session's QUIT is answered: a run stopped in between never mails the item again
        // (its warning is then lost rather than sent twice).
        bool saved = true;
        const Offer offer = OfferItem(item, route, [&] {
            Remember(item);
            saved = save(Source);
        });
        if (NoEntryTookIt(offer.outcome)) {
            m_unsent += Items.size() - index;
            keepFirstCause(offer);
            return true;
        }
        if (offer.outcome == ItemOutcome::NotTaken) {
            ++m_unsent;
            keepFirstCause(offer);
            continue;
        }
        if (!saved)
            return false;
        const CSMTPConfig& server = m_context.config.m_smtpServers.at(static_cast<std::size_t>(offer.entry));
        if (offer.outcome == ItemOutcome::RefusedForGood)
            ReportRefused(item, server, offer.causes.back().text);
        else
            LogRss(m_context, "RSS item " + ItemShown(item) + " mailed to " + Source.Destination + " over " +
                                  offer.causes.back().text);
    }
    return true;
}

// The entries in route order: the next is tried only where this one could not be opened or
// refused the mail before RCPT TO, so an item whose data went is never offered twice.
CRSSFeedProcessor::Offer CRSSFeedProcessor::OfferItem(const KeyedItem& item, const ItemRoute& route,
                                                      const std::function<void()>& settled) const
{
    const std::vector<CSMTPConfig>& entries = m_context.config.m_smtpServers;
    Offer offer{ItemOutcome::NotOpened, {}};
    for (const int index : route.servers) {
        const CSMTPConfig& server = entries.at(static_cast<std::size_t>(index));
        const CSMTPMessage message =
            ComposeFeedItemMail(Source.Description, item.item, server.Postmaster, Source.Destination, m_context.clock);
        const ItemAttempt attempt = SubmitItem(m_context, index, message, settled);
        const bool accepted = attempt.outcome == ItemOutcome::Accepted;
        offer.outcome = attempt.outcome;
        offer.causes.push_back({attempt.stoppedEntry, ServerLabel(server) + (accepted ? "" : ": " + attempt.reply)});
        if (!NoEntryTookIt(attempt.outcome)) {
            offer.entry = index;
            return offer;
        }
    }
    return offer;
}

std::string CRSSFeedProcessor::TellUnsentCause() const
{
    std::string told;
    for (const ItemCause& cause : m_unsentCauses) {
        const std::string text =
            cause.stoppedEntry >= 0 ? m_context.smtpStops->TellStop(cause.stoppedEntry) : cause.text;
        told += (told.empty() ? "" : "; ") + text;
    }
    return told;
}

void CRSSFeedProcessor::Remember(const KeyedItem& item)
{
    (*Source.ItemKeys)[item.key] = NowSeconds();
    Source.LastCheck = LastCheckOf(m_document, *Source.ItemKeys, Source.LastCheck);
    Source.StateChanged = 1;
}

// Told as a mail refused for good is: the log line, the postmaster's warning mail where the
// refusing server's switches ask for it, and the run's failure line, which also says when that
// warning reached no server.
void CRSSFeedProcessor::ReportRefused(const KeyedItem& item, const CSMTPConfig& server,
                                      const std::string& refusal) const
{
    const std::string text = "RSS feed " + FeedLinkShown(Source.Link) + ": item " + ItemShown(item) + " to " +
                              Source.Destination + " refused for good by " + refusal;
    LogRss(m_context, text);
    const bool unwarned = server.WarnsOfDeliveryFailures() &&
                          SendWarningEmail(m_context, "", "Mail delivery error", WarningDelivery, text, "", nullptr,
                                           IfNotSent::CallerSaysIt) != 0;
    m_context.log.ReportFailure(unwarned ? text + "; no warning mail about it reached the postmaster" : text);
}

void CRSSFeedProcessor::Fail(const std::string& text) const
{
    LogRss(m_context, text);
    m_context.log.ReportFailure("RSS feed " + FeedLinkShown(Source.Link) + ": " + text);
}

}  // namespace kvRSSFramework
