#include "rss/CRSSFeedManager.h"

#include "config/CAccounts.h"
#include "platform/LogLine.h"
#include "rss/CRSSFeedProcessor.h"
#include "rss/FeedLink.h"

namespace kvRSSFramework {

CRSSFeedManager::CRSSFeedManager(const EngineContext& context, net::HttpDownloadOptions http)
    : m_context(context), m_http(http)
{
}

namespace {

// Batch runs come from a timer and drift by a few seconds: a feed read every 5 minutes must
// not wait for the run after next because the last one came a second early.
constexpr std::chrono::seconds kTimerSlack(30);

std::int64_t SecondsOf(platform::TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

bool IsDue(const CFeedSource& feed, platform::TimePoint now)
{
    if (!feed.LastDownload)
        return true;
    const std::chrono::seconds since(SecondsOf(now) - *feed.LastDownload);
    // A last download in the future (a clock set back) must not hold the feed for good.
    return since < std::chrono::seconds(0) || since + kTimerSlack >= RefreshInterval(feed.RefreshRate);
}

}  // namespace

net::HttpDownloadOptions CRSSFeedManager::FeedDownloadOptions()
{
    net::HttpDownloadOptions options;
    options.connectTimeout = std::chrono::seconds(10);
    options.totalTimeout = std::chrono::seconds(30);
    return options;
}

// A feed is read once its refresh interval has passed since its last download; LastCheck marks
// the newest item mailed, so each reading brings only the later items. A download that failed
// is tried again at the next run.
void CRSSFeedManager::UpdateFeeds()
{
    CMasterConfig& config = m_context.config;
    for (CFeedSource& feed : config.m_feeds) {
        const platform::TimePoint now = m_context.clock.Now();
        if (!IsDue(feed, now))
            continue;
        m_context.log.WriteOldLogEntry(LogLevelNormal, LogKindRss,
                                       platform::FormatLocalTime(now, "%Y-%m-%d %H:%M:%S") +
                                           " Update RSS Feed for " + feed.Destination + " : " + FeedLinkShown(feed.Link));
        CRSSFeedProcessor processor(m_context, m_http, feed);
        if (!processor.DownloadFailed()) {
            feed.LastDownload = SecondsOf(now);
            const CAccounts* account = config.FindAccountForAddress(feed.Destination);
            processor.SendFeedItems(feed.Destination, account != nullptr ? account->m_nSmtpServer : -1);
        }
        if (processor.Source.StateChanged == 1) {
            feed.LastCheck = processor.Source.LastCheck;
            feed.Status = processor.Source.Status;
        }
    }
}

}  // namespace kvRSSFramework
