// kvRSSFramework::CRSSFeedProcessor: one feed in one RSS step of a batch run. The constructor
// downloads the feed's Link (net::HttpDownload), reads the document (ParseFeedDocument) into
// its own copy of the feed record and keeps the items whose keys the feed does not remember
// (NewItems.h), in the order they are mailed; a feed stored without keys gets them here, once,
// from its LastCheck. SendFeedItems then mails them, one SMTP session per item, each through the
// first server entry of the route that takes its transaction (ItemSubmission.h).
//
// Results live in Source: Status ("Invalid Link" while downloads fail, empty once one
// succeeds), ItemKeys (every item mailed or refused for good is remembered, and keys are
// forgotten as NewItems.h says), LastCheck (the marker of the topmost remembered item), the
// channel fields, and StateChanged = 1 when one of them changed.
// A failed reading (an HTTP status of 400 or more, 304, no answer at all: connect, DNS, TLS,
// time-out, a redirect elsewhere than http/https, a body over the size cap; or an answer that is
// no RSS document: not XML, or another root such as Atom's "feed") is logged to the RSS log and
// reported as a failure of the run, naming the link once and what came; when it turns the
// feed's status to failing, an "Invalid Rss Link" warning goes to the feed's destination, and
// the status is kept only once a server took that warning, so the next run warns again until
// one does. It leaves the feed's keys and channel fields as they were. Every text quoted from
// the server, the download library or the parser has the link's secrets masked
// (FeedLinkSecrets).
// Nothing is thrown to the caller. Main thread; blocks for the download and the SMTP sessions.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "engine/EngineContext.h"
#include "net/HttpDownload.h"
#include "rss/FeedDocument.h"
#include "rss/ItemKey.h"
#include "rss/ItemRoute.h"

namespace kvRSSFramework {

inline constexpr const char* kInvalidLinkStatus = "Invalid Link";

// What an entry of an item's route did: its line ("SMTP server 'x' (host:25): reply"), and the
// entry's index where the run stopped it, whose words the line that tells the cause takes.
struct ItemCause {
    int stoppedEntry = -1;
    std::string text;
};

class CRSSFeedProcessor {
public:
    // Stores the run state of the feed (CopyRunState) as it stands; false when it could not
    // (the callee reported why).
    using SaveState = std::function<bool(const CFeedSource&)>;

    CRSSFeedProcessor(const EngineContext& context, net::HttpDownload& http, CFeedSource source);
    virtual ~CRSSFeedProcessor() = default;

    // Mails Items through `route`; an entry the run stopped (EngineContext::smtpStops: not
    // reached, greeted or logged in to, or its sessions kept timing out) is not tried again, in
    // this feed or any later one. The state is saved after each item the server
    // accepted or refused for good. An item a server refused for good is told as a mail refused
    // for good is: the RSS log, a warning mail to the postmaster where the refusing server's
    // switches ask for one (CSMTPConfig::WarnsOfDeliveryFailures), and a line of the run's
    // failures, which also says when that warning reached no server.
    // An item no server took stays new; where no entry of the route took an item's transaction
    // (none could be opened, or each refused it before RCPT TO), the items after it stay new
    // without further attempts. False when a save failed: no item is mailed after it.
    bool SendFeedItems(const ItemRoute& route, const SaveState& save);

    bool DownloadFailed() const { return m_downloadFailed; }
    // How many of Items stay new after SendFeedItems.
    std::size_t UnsentCount() const { return m_unsent; }
    // Why (the first cause), for the line that says it: a server entry the run stopped is named
    // by the run's words for it, which counts as telling the stop (SmtpServerStops::TellStop).
    std::string TellUnsentCause() const;

    CFeedSource Source;
    std::vector<KeyedItem> Items;  // the new items, in the order they are mailed

private:
    // What became of an item offered to the entries of a route: Accepted, RefusedForGood or
    // NotTaken with the server and its reply in `text`; NotOpened or RefusedBeforeRecipient when
    // no entry took its transaction, with the last cause in `text`.
    struct Offer;

    void DownloadFeed(const std::string& link, const std::string& destination);
    void ReadItems(const std::vector<DocumentItem>& items);
    // The feed's keys before its first reading: from its LastCheck (NewItems.h).
    void MigrateKeys(const std::vector<KeyedItem>& document, std::int64_t now);
    // Logs `cause` and marks the feed failing; `whatCame`, where given, ends its warning.
    void MarkFailed(const std::string& destination, const std::string& cause, const std::string& whatCame = "");
    // Logs `text` and reports it as a failure of this feed (CLogging::ReportFailure).
    void Fail(const std::string& text) const;
    void SetStatus(const std::string& status);
    // `settled` as SubmitItem calls it.
    Offer OfferItem(const KeyedItem& item, const ItemRoute& route, const std::function<void()>& settled) const;
    // Remembers the item's key and moves LastCheck.
    void Remember(const KeyedItem& item);
    void ReportRefused(const KeyedItem& item, const CSMTPConfig& server, const std::string& refusal) const;
    std::int64_t NowSeconds() const;

    const EngineContext& m_context;
    net::HttpDownload& m_http;
    std::vector<KeyedItem> m_document;  // the items of the document read, in document order
    bool m_downloadFailed = false;
    std::size_t m_unsent = 0;
    std::vector<ItemCause> m_unsentCauses;
};

}  // namespace kvRSSFramework
