// kvRSSFramework::CRSSFeedProcessor: one feed in one RSS step of a batch run. The constructor
// downloads the feed's Link (net::HttpDownload), reads the document (ParseFeedDocument) into
// its own copy of the feed record and keeps the items whose keys the feed does not remember
// (NewItems.h), in the order they are mailed; a feed stored without keys gets them here, once,
// from its LastCheck. Then either WarnOfFailedReading (the reading failed) or SendFeedItems
// (it succeeded) ends the feed's run, writing its state into the list through the caller's
// SaveState as they go.
//
// Results live in Source: Status ("Invalid Link" while readings fail and their warning went
// out, empty once one succeeds), ItemKeys (every item mailed or refused for good is
// remembered, and keys are forgotten as NewItems.h says), PendingKeys (kept and aged as
// PendingKeys.h says),
// LastCheck (the marker of the topmost remembered item), LastDownload, the channel fields, and
// StateChanged = 1 when one of them changed.
// A failed reading (an HTTP status of 400 or more, 304, no answer at all: connect, DNS, TLS,
// time-out, a redirect elsewhere than http/https, a body over the size cap; or an answer that is
// no RSS document: not XML, another root such as Atom's "feed", or item elements none of which
// is read as an RSS item) is logged to the RSS log and reported as a failure of the run,
// naming the link once and what came. It leaves the feed's keys and channel fields as they
// were. Every text quoted from the server, the download library or the parser has the secrets
// of the link and of each redirect's target masked (FeedLinkSecrets), so a redirect's target is
// never shown. A reading during which memory ran out (the parser's or the reading of the
// document into items) fails too, for that feed only: one line naming the feed and "out of
// memory", no warning, and the feed's run state (Status, keys, marks, LastDownload) as it was
// stored, nothing of that reading mailed.
// Nothing is thrown to the caller. Main thread; blocks for the download and the SMTP sessions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "engine/EngineContext.h"
#include "mime/CSMTPAddress.h"
#include "net/HttpDownload.h"
#include "rss/FeedDocument.h"
#include "rss/ItemKey.h"
#include "rss/ItemRoute.h"
#include "rss/PendingKeys.h"
#include "util/KnownSecrets.h"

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
    // Writes the run state of the feed (CopyRunState) into the list as it stands; false when it
    // could not (the callee reported why): the feed then mails nothing more.
    using SaveState = std::function<bool(const CFeedSource&)>;

    // `destination`: the address the feed's Destination names (ReadDestination).
    CRSSFeedProcessor(const EngineContext& context, net::HttpDownload& http, CFeedSource source,
                      CSMTPAddress destination);
    virtual ~CRSSFeedProcessor() = default;

    bool DownloadFailed() const { return m_downloadFailed; }

    // After a failed reading: writes the feed's state as it is, and only once that succeeded,
    // when the feed turns to failing, sends the "Invalid Rss Link" warning to its destination;
    // the status is kept (a second write) only once a server took the warning, so the next run
    // warns again until one does, and a list that cannot be written sends no warning at all.
    // Keys and LastDownload stay as they were. After a reading that ran out of memory it does
    // nothing: the feed stays as it was stored. False when a write failed.
    bool WarnOfFailedReading(const SaveState& save);

    // After a reading: mails Items through `route` and writes the feed's state as they go:
    // before the first item, its key marked pending (PendingKeys.h; where that write fails, no
    // item goes); after each answer, that item's key made a key (accepted, refused for good) or
    // put back (not taken) or left pending (its data got no answer), and the next item's key
    // marked pending; and the feed's last write, which puts back the pending key of an item not
    // tried and brings LastCheck, LastDownload and Status (the last item's answer goes with it).
    // An entry the run stopped (EngineContext::smtpStops: not reached, greeted or logged in to,
    // or its sessions kept timing out) is not tried again, in this feed or any later one. An item a server refused for good is told as a mail refused for good
    // is: the RSS log, a warning mail to the postmaster where the refusing server's switches
    // ask for one (CSMTPConfig::WarnsOfDeliveryFailures), and a line of the run's failures,
    // which also says when that warning reached no server. An item no server took stays new;
    // where no entry of the route took an item's transaction (none could be opened, or each
    // refused it before RCPT TO), or one refused the destination (a 5xx to RCPT TO), the items
    // after it stay new without further attempts, and one line of the run's failures says so.
    // An item whose data got no answer (ItemOutcome::Unanswered) may have arrived: it stays new
    // with its pending key, so it goes again at most once, and the line says so.
    // An item that goes again as the answer to its earlier send was not recorded is told on the
    // RSS log and as a notice (CLogging::ReportNotice).
    // An item held (tried twice without a recorded answer) is named in a line of its own.
    // LastDownload moves only when every new item was mailed or refused for good. False when a
    // write failed: no item is mailed after it.
    bool SendFeedItems(const ItemRoute& route, const SaveState& save);

    CFeedSource Source;
    std::vector<KeyedItem> Items;  // the new items, in the order they are mailed

private:
    // What became of an item offered to the entries of a route: Accepted, RefusedForGood,
    // DestinationRefused or NotTaken with the server and its reply in `text`; NotOpened or
    // RefusedBeforeRecipient when no entry took its transaction, with the last cause in `text`.
    struct Offer;

    void DownloadFeed(const std::string& link);
    // Reads the answer's document into Items; `secrets` mask what the parser quotes.
    void ReadDocument(std::string body, const util::KnownSecrets& secrets);
    // After memory ran out while the document was read: the feed as handed in, no item, and
    // the reading failed without a warning.
    void ForgetReading();
    void ReadItems(const std::vector<DocumentItem>& items);
    // The feed's keys before its first reading: from its LastCheck (NewItems.h).
    void MigrateKeys(const std::vector<KeyedItem>& document, std::int64_t now);
    // An RSS-log line for each mark whose item has just left the feed and for each that aged
    // out (RefreshMarks, PendingKeys.h); told once the reading can no longer be forgotten.
    void TellAbsentMarks(const AbsentMarks& absent) const;
    // Marks the feed's reading failed: `logged` goes to the RSS log, `told` follows the feed's
    // link in the run's failure line; `whatCame`, where given, ends its warning.
    void MarkFailed(const std::string& logged, const std::string& told, const std::string& whatCame = "");
    void SetStatus(const std::string& status);

    // The items of Items one after the other; false when a write failed.
    bool MailItems(const ItemRoute& route, const SaveState& save);
    // `settled` as SubmitItem calls it.
    Offer OfferItem(const KeyedItem& item, const ItemRoute& route, const std::function<void()>& settled) const;
    // Remembers the item's key.
    void Remember(const KeyedItem& item);
    // Marks Items[index] pending (PendingKeys.h), for the next write.
    void MarkPendingItem(std::size_t index);
    // The write after the answer to Items[index]: the feed's last write after its last item.
    bool SaveAfterAnswer(std::size_t index, const SaveState& save);
    // The run state as read with the keys as they are now: what the writes before the last take.
    CFeedSource KeysWritten() const;
    // The feed's last write.
    bool FinishFeed(const SaveState& save);

    // An item whose data got no answer: its pending key stays (RSS log line).
    void TellUnanswered(const KeyedItem& item);
    // An item that goes again as its earlier answer was not recorded: the RSS log and a notice.
    void TellGoingAgain(const KeyedItem& item) const;
    void ReportHeld(const std::vector<KeyedItem>& held) const;
    void ReportRefused(const KeyedItem& item, const CSMTPConfig& server, const std::string& refusal) const;
    void ReportUnsent() const;
    // Why items stayed new (the first cause), for the line that says it: a server entry the run
    // stopped is named by the run's words for it, which counts as telling the stop
    // (SmtpServerStops::TellStop).
    std::string TellUnsentCause() const;
    std::int64_t NowSeconds() const;

    const EngineContext& m_context;
    net::HttpDownload& m_http;
    const CFeedSource m_asRead;           // the feed as handed in: its run state as stored
    const CSMTPAddress m_destination;
    const std::int64_t m_readAt;          // when the reading began: the LastDownload it earns
    std::vector<KeyedItem> m_document;    // the items of the document read, in document order
    std::vector<KeyedItem> m_held;        // new items held: sent twice without a recorded answer
    // The keys of new items an earlier release read alike with others (AdoptFormerKeys).
    std::set<std::string> m_sharedFormerKeys;
    // The items marked pending and not answered yet, with their pending keys before.
    std::map<std::string, std::optional<PendingKey>> m_unanswered;
    bool m_downloadFailed = false;
    bool m_outOfMemory = false;  // the failed reading ran out of memory
    std::string m_whatCame;  // what came instead of an RSS document, for the warning
    bool m_finished = false;              // the feed's last write was made
    std::size_t m_unsent = 0;
    std::size_t m_mayHaveArrived = 0;     // of m_unsent: items whose data got no answer
    std::vector<ItemCause> m_unsentCauses;
    std::string m_destinationRefusal;     // the server and reply that refused the destination
};

}  // namespace kvRSSFramework
