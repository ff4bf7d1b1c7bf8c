#include "rss/CRSSFeedProcessor.h"

#include <new>

#include "engine/WarningMail.h"
#include "platform/Clock.h"
#include "platform/LogLine.h"
#include "rss/FeedDocument.h"
#include "rss/FeedLink.h"
#include "rss/NewItems.h"
#include "rss/PendingKeys.h"
#include "rss/RssLog.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

// The download's failure text begins with its request ("GET <link>: "); the feed's lines name
// the link themselves, once.
std::string WithoutRequest(const std::string& text)
{
    const std::size_t end = text.find(": ");
    return text.starts_with("GET ") && end != std::string::npos ? text.substr(end + 2) : text;
}

std::int64_t SecondsOf(platform::TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

CRSSFeedProcessor::CRSSFeedProcessor(const EngineContext& context, net::HttpDownload& http, CFeedSource source,
                                     CSMTPAddress destination)
    : Source(std::move(source)),
      m_context(context),
      m_http(http),
      m_asRead(Source),
      m_destination(std::move(destination)),
      m_readAt(SecondsOf(context.clock.Now()))
{
    Source.StateChanged = 0;
    DownloadFeed(Source.Link);
}

std::int64_t CRSSFeedProcessor::NowSeconds() const { return SecondsOf(m_context.clock.Now()); }

void CRSSFeedProcessor::SetStatus(const std::string& status)
{
    if (Source.Status == status)
        return;
    Source.Status = status;
    Source.StateChanged = 1;
}

// Every text the step quotes from the server, the download library or the parser is masked
// with the secrets of the link and of each redirect's target: a server may quote back the login
// it got, plainly or as Base64, and the query as it read it.
void CRSSFeedProcessor::DownloadFeed(const std::string& link)
{
    std::string body;
    const auto response = m_http.Get(link, [&body](std::string_view piece) {
        body.append(piece);
        return true;
    });
    util::KnownSecrets secrets = FeedLinkSecrets(link);
    for (const std::string& target : m_http.RedirectTargets())
        secrets.Add(FeedLinkSecrets(target));
    if (!response) {
        const std::string reason = WithoutRequest(secrets.Mask(response.Error().text));
        MarkFailed("rss exception on " + FeedLinkShown(link) + ": " + reason, reason);
        return;
    }
    // A 304 carries no document: this client never asks conditionally, so it is a broken answer.
    const long status = response.Value().status;
    if (status >= 400 || status == 304) {
        const std::string failure = "RSS Failed to download HTTP status " + std::to_string(status) +
                                    " returned: " + secrets.Mask(response.Value().statusText);
        MarkFailed(failure, failure);
        return;
    }
    ReadDocument(std::move(body), secrets);
}

// A reading during which memory ran out is no reading: the feed is left as it was stored, and
// nothing of it is mailed. The memory the reading held is given back before the line is told.
void CRSSFeedProcessor::ReadDocument(std::string body, const util::KnownSecrets& secrets)
{
    bool outOfMemory = false;
    try {
        // An answer that is no RSS document (no XML, another root) fails as a download does.
        auto items = ParseFeedDocument(body, Source);
        if (!items) {
            const std::string whatCame = secrets.Mask(items.Error().text);
            MarkFailed(whatCame, whatCame, whatCame);
            return;
        }
        SetStatus("");
        ReadItems(items.Value());
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (!outOfMemory)
        return;
    body = std::string();
    ForgetReading();
}

void CRSSFeedProcessor::ForgetReading()
{
    Items = {};
    m_document = {};
    m_held = {};
    m_sharedFormerKeys = {};
    Source = m_asRead;
    Source.StateChanged = 0;
    m_outOfMemory = true;
    const std::string text = "out of memory while its document was read; nothing of this reading is mailed, and "
                             "the feed is read again at the next run";
    MarkFailed(FeedLineStart(Source.Link) + text, text);
}

void CRSSFeedProcessor::ReadItems(const std::vector<DocumentItem>& items)
{
    m_document = KeyItems(items);
    const std::int64_t now = NowSeconds();
    if (Source.ItemKeys) {
        m_sharedFormerKeys = AdoptFormerKeys(*Source.ItemKeys, m_document);
        MoveFormerMarks(Source.PendingKeys, m_document);
    }
    // A document without items tells nothing of what was mailed before: the feed keeps its
    // LastCheck until one with items comes.
    if (!Source.ItemKeys && !m_document.empty())
        MigrateKeys(m_document, now);
    if (!Source.ItemKeys)
        return;
    const AbsentMarks absent = RefreshMarks(Source.PendingKeys, *Source.ItemKeys, m_document, now);
    RefreshKeys(*Source.ItemKeys, m_document, now);
    Items = SelectNewItems(m_document, *Source.ItemKeys);
    m_held = TakeHeldItems(Items, Source.PendingKeys);
    Source.StateChanged = 1;
    TellAbsentMarks(absent);
}

void CRSSFeedProcessor::MigrateKeys(const std::vector<KeyedItem>& document, std::int64_t now)
{
    Migration migration = MigrateLastCheck(document, Source.LastCheck, now);
    if (!migration.understood)
        LogRss(m_context, FeedLineStart(Source.Link) + "its LastCheck '" + FeedLinkShown(Source.LastCheck) +
                              "' matches no item and is no date: every item of it counts as new");
    Source.ItemKeys = std::move(migration.keys);
}

// An absent item is named by its key alone: its title went with it. A held item that is away
// is no failure of the run; the line at the reading it left is all that is said until it is back.
void CRSSFeedProcessor::TellAbsentMarks(const AbsentMarks& absent) const
{
    for (const auto& [key, mark] : absent.left) {
        const platform::TimePoint until{std::chrono::seconds(mark.seen + kKeyLifetime.count())};
        LogRss(m_context, FeedLineStart(Source.Link) + "the item of pending key " + key + ", " +
                              TriedWithoutAnswer(mark.sent) + ", has left the feed; its mark is kept until " +
                              platform::FormatLocalTime(until, "%Y-%m-%d %H:%M:%S") + ": if it comes back by then, " +
                              (mark.sent >= kMostUnansweredSends ? "it stays held" : "it goes again once") +
                              ", else it counts as mailed");
    }
    for (const auto& [key, mark] : absent.agedOut)
        LogRss(m_context, FeedLineStart(Source.Link) + "the item of pending key " + key + ", " +
                              TriedWithoutAnswer(mark.sent) + ", has been away from the feed for more than " +
                              std::to_string(std::chrono::duration_cast<std::chrono::days>(kKeyLifetime).count()) +
                              " days: it now counts as mailed, and its key is kept as any key of an item that left "
                              "the feed");
}

void CRSSFeedProcessor::MarkFailed(const std::string& logged, const std::string& told, const std::string& whatCame)
{
    LogRss(m_context, logged);
    m_context.log.ReportFailure(FeedLineStart(Source.Link) + told);
    m_downloadFailed = true;
    m_whatCame = whatCame;
}

// The warning goes out when the feed turns to failing, not again while it keeps failing: the
// status is stored with the feed, so the next run knows. The status is set only once a server
// took the warning, so a warning that went nowhere is tried again at the next run; and the
// warning goes only once the list took the feed's state, as a list that cannot be written
// would never keep the status, and every run would warn again.
bool CRSSFeedProcessor::WarnOfFailedReading(const SaveState& save)
{
    if (m_outOfMemory)
        return true;
    if (!save(Source))
        return false;
    if (util::EqualsNoCase(Source.Status, kInvalidLinkStatus))
        return true;
    const std::string text = "\n Your Rss Link : " + FeedLinkShown(Source.Link) +
                             " \t was not downloaded succesfull. Check if still exist." +
                             (m_whatCame.empty() ? "" : "\n" + m_whatCame + "\n");
    if (SendWarningEmail(m_context, m_destination.m_sEmailAddress, "Invalid Rss Link", WarningRss, text, "RSS",
                         nullptr) != 0)
        return true;
    SetStatus(kInvalidLinkStatus);
    return save(Source);
}

}  // namespace kvRSSFramework
