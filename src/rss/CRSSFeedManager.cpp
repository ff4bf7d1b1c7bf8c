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

// Every feed is read on every run: LastCheck marks the newest item mailed, so a feed that was
// read once still brings its later items.
void CRSSFeedManager::UpdateFeeds()
{
    CMasterConfig& config = m_context.config;
    for (CFeedSource& feed : config.m_feeds) {
        m_context.log.WriteOldLogEntry(LogLevelNormal, LogKindRss,
                                       platform::FormatLocalTime(m_context.clock.Now(), "%Y-%m-%d %H:%M:%S") +
                                           " Update RSS Feed for " + feed.Destination + " : " + FeedLinkShown(feed.Link));
        CRSSFeedProcessor processor(m_context, m_http, feed);
        if (!processor.DownloadFailed()) {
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
