// CRSSFeedProcessor: the item mails of a feed that was read, and the writes of its state that
// go with them.
#include "rss/CRSSFeedProcessor.h"

#include "config/CSMTPConfig.h"
#include "engine/WarningMail.h"
#include "mime/CSMTPMessage.h"
#include "platform/LogLine.h"
#include "rss/FeedItemMail.h"
#include "rss/FeedLink.h"
#include "rss/ItemSubmission.h"
#include "rss/NewItems.h"
#include "rss/PendingKeys.h"
#include "rss/RssLog.h"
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

// How a line about one item of the feed at `link` begins.
std::string ItemLineStart(const std::string& link, const KeyedItem& item)
{
    return FeedLineStart(link) + "item " + ItemShown(item);
}

}  // namespace

bool CRSSFeedProcessor::SendFeedItems(const ItemRoute& route, const SaveState& save)
{
    ReportHeld(m_held);
    if (!Items.empty() && route.servers.empty()) {
        m_unsent = Items.size();
        m_unsentCauses = {{-1, route.none}};
    } else if (!Items.empty()) {
        // The first item's key goes into the list as pending before it goes: a run that cannot
        // record what it mails mails nothing.
        MarkPendingItem(0);
        if (!save(KeysWritten()) || !MailItems(route, save))
            return false;
    }
    if (!m_finished && !FinishFeed(save))
        return false;
    ReportUnsent();
    return true;
}

bool CRSSFeedProcessor::MailItems(const ItemRoute& route, const SaveState& save)
{
    // The first cause is the one told: the later ones follow from it or repeat it.
    const auto keepFirstCause = [this](const Offer& offer) {
        if (m_unsentCauses.empty())
            m_unsentCauses = offer.causes;
    };
    for (std::size_t index = 0; index < Items.size(); ++index) {
        const KeyedItem& item = Items[index];
        if (m_unanswered.at(item.key))
            TellGoingAgain(item);
        if (m_sharedFormerKeys.count(item.key) != 0)
            LogRss(m_context, ItemLineStart(Source.Link, item) +
                                  " goes, though it may have been mailed once before: an earlier version read it "
                                  "alike with other items of the feed and mailed at most one of them");
        // The key is written as soon as the server settled the item, before anything is told or
        // the session's QUIT is answered: a run stopped in between never mails the item again
        // (its warning is then lost rather than sent twice).
        bool saved = true;
        const Offer offer = OfferItem(item, route, [&] {
            Remember(item);
            saved = SaveAfterAnswer(index, save);
        });
        if (NoEntryTookIt(offer.outcome) || offer.outcome == ItemOutcome::DestinationRefused) {
            m_unsent += Items.size() - index;
            if (offer.outcome == ItemOutcome::DestinationRefused)
                m_destinationRefusal = offer.causes.back().text;
            keepFirstCause(offer);
            return true;
        }
        if (offer.outcome == ItemOutcome::NotTaken || offer.outcome == ItemOutcome::Unanswered) {
            ++m_unsent;
            keepFirstCause(offer);
            // Not taken, its mark goes; without an answer to its data it may have arrived, so
            // its mark stays, counting this send: it goes again at most once.
            if (offer.outcome == ItemOutcome::NotTaken)
                PutBack(Source.PendingKeys, item.key, m_unanswered.at(item.key));
            else
                TellUnanswered(item);
            m_unanswered.erase(item.key);
            if (!SaveAfterAnswer(index, save))
                return false;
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
            ComposeFeedItemMail(Source.Description, item.item, server.Postmaster, m_destination, m_context.clock);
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

void CRSSFeedProcessor::Remember(const KeyedItem& item)
{
    (*Source.ItemKeys)[item.key] = NowSeconds();
    Source.PendingKeys.erase(item.key);
    m_unanswered.erase(item.key);
    Source.StateChanged = 1;
}

void CRSSFeedProcessor::MarkPendingItem(std::size_t index)
{
    const std::string& key = Items[index].key;
    m_unanswered[key] = MarkPending(Source.PendingKeys, key, NowSeconds());
}

// One write per answer, which also marks the next item pending; the last item's answer goes
// with the feed's last write, so a feed of n items costs at most n + 1 writes.
bool CRSSFeedProcessor::SaveAfterAnswer(std::size_t index, const SaveState& save)
{
    if (index + 1 == Items.size())
        return FinishFeed(save);
    MarkPendingItem(index + 1);
    return save(KeysWritten());
}

// LastCheck, LastDownload and Status wait for the feed's last write: a run stopped before it
// reads the feed again at the next run.
CFeedSource CRSSFeedProcessor::KeysWritten() const
{
    CFeedSource written = m_asRead;
    written.ItemKeys = Source.ItemKeys;
    written.PendingKeys = Source.PendingKeys;
    return written;
}

bool CRSSFeedProcessor::FinishFeed(const SaveState& save)
{
    for (const auto& [key, before] : m_unanswered)
        PutBack(Source.PendingKeys, key, before);
    m_unanswered.clear();
    if (Source.ItemKeys)
        Source.LastCheck = LastCheckOf(m_document, *Source.ItemKeys, Source.LastCheck);
    if (m_unsent == 0)
        Source.LastDownload = m_readAt;
    m_finished = true;
    return save(Source);
}

void CRSSFeedProcessor::TellUnanswered(const KeyedItem& item)
{
    ++m_mayHaveArrived;
    const int sent = Source.PendingKeys.at(item.key).sent;
    LogRss(m_context, ItemLineStart(Source.Link, item) +
                          " got no answer to the end of its data, so it may have arrived; its pending key stays, " +
                          (sent < kMostUnansweredSends ? "and it goes again at the next reading of the feed"
                                                       : "and as its second send without an answer it is not sent again"));
}

// Under cron or a systemd timer nobody reads the RSS log: a copy that may arrive twice is told
// where the run's failures are, though it is none.
void CRSSFeedProcessor::TellGoingAgain(const KeyedItem& item) const
{
    const std::string text = ItemLineStart(Source.Link, item) +
                             " goes again, as the answer to its earlier send was not recorded: it may arrive twice";
    LogRss(m_context, text);
    m_context.log.ReportNotice(text);
}

void CRSSFeedProcessor::ReportHeld(const std::vector<KeyedItem>& held) const
{
    for (const KeyedItem& item : held) {
        const std::string text = ItemLineStart(Source.Link, item) + " to " + Source.Destination + " was " +
                                 TriedWithoutAnswer(Source.PendingKeys.at(item.key).sent) +
                                 ", so it is not sent again; to send it again, remove the <Pending> element of " +
                                 item.key + " from the feed's ItemKeys in " + m_context.config.RssListPath();
        LogRss(m_context, text);
        m_context.log.ReportFailure(text);
    }
}

// Told as a mail refused for good is: the log line, the postmaster's warning mail where the
// refusing server's switches ask for it, and the run's failure line, which also says when that
// warning reached no server.
void CRSSFeedProcessor::ReportRefused(const KeyedItem& item, const CSMTPConfig& server,
                                      const std::string& refusal) const
{
    const std::string text =
        ItemLineStart(Source.Link, item) + " to " + Source.Destination + " refused for good by " + refusal;
    LogRss(m_context, text);
    const bool unwarned = server.WarnsOfDeliveryFailures() &&
                          SendWarningEmail(m_context, "", "Mail delivery error", WarningDelivery, text, "", nullptr,
                                           IfNotSent::CallerSaysIt) != 0;
    m_context.log.ReportFailure(unwarned ? text + "; no warning mail about it reached the postmaster" : text);
}

// A refused destination is the admin's to mend, not the item's fault: no warning mail, one
// line, and the items wait for the next run.
void CRSSFeedProcessor::ReportUnsent() const
{
    const std::string feed = FeedLineStart(Source.Link);
    std::string text;
    if (!m_destinationRefusal.empty())
        text = feed + "its Destination '" + Source.Destination + "' was refused by " + m_destinationRefusal + "; " +
               (m_unsent == 1 ? "1 new item stays new" : std::to_string(m_unsent) + " new items stay new") +
               ", and the feed mails nothing more in this run";
    else if (m_unsent > 0)
        text = feed + std::to_string(m_unsent) + " of " + std::to_string(Items.size()) +
               " new items not mailed; they stay new and the feed is read again at the next run: " + TellUnsentCause() +
               (m_mayHaveArrived == 0 ? ""
                                      : "; " + std::to_string(m_mayHaveArrived) + " of them got no answer to the "
                                        "end of the data and may have arrived");
    else
        return;
    LogRss(m_context, text);
    m_context.log.ReportFailure(text);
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

}  // namespace kvRSSFramework
