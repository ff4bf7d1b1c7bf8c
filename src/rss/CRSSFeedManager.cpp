#include "rss/CRSSFeedManager.h"

#include "platform/LogLine.h"
#include "rss/CRSSFeedProcessor.h"
#include "rss/FeedLink.h"
#include "rss/RssLog.h"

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
    options.decodeCompressed = true;
    return options;
}

// A feed is read once its refresh interval has passed since its last complete run; its
// remembered keys make each reading bring only the items not dealt with. A download that
// failed, or items that stayed new, get the feed read again at the next run.
void CRSSFeedManager::UpdateFeeds()
{
    CMasterConfig& config = m_context.config;
    for (std::size_t index = 0; index < config.m_feeds.size(); ++index) {
        const CFeedSource feed = config.m_feeds[index];
        const platform::TimePoint now = m_context.clock.Now();
        if (!IsDue(feed, now))
            continue;
        LogRss(m_context, platform::FormatLocalTime(now, "%Y-%m-%d %H:%M:%S") + " Update RSS Feed for " +
                              feed.Destination + " : " + FeedLinkShown(feed.Link));
        CRSSFeedProcessor processor(m_context, m_http, feed);
        const auto save = [this, index](const CFeedSource& source) { return SaveState(index, source); };
        if (!processor.DownloadFailed()) {
            if (!processor.SendFeedItems(RouteOfItems(config, feed.Destination), save))
                return;
            if (processor.UnsentCount() == 0)
                processor.Source.LastDownload = SecondsOf(now);
            else
                m_context.log.ReportFailure("RSS feed " + FeedLinkShown(feed.Link) + ": " +
                                            std::to_string(processor.UnsentCount()) + " of " +
                                            std::to_string(processor.Items.size()) +
                                            " new items not mailed; they stay new and the feed is read again at the "
                                            "next run: " + processor.TellUnsentCause());
        }
        if (!save(processor.Source))
            return;
    }
}

bool CRSSFeedManager::SaveState(std::size_t index, const CFeedSource& source)
{
    CMasterConfig& config = m_context.config;
    CopyRunState(source, config.m_feeds[index]);
    const CMasterConfig::FileContext files{m_context.log, m_context.programFolder, m_context.clock};
    const platform::Result<void> saved = config.SaveRSSFeedState(index, files);
    if (saved)
        return true;
    const std::string text = "RSS feed " + FeedLinkShown(source.Link) +
                             ": its state was not saved, so the RSS step stops: " + saved.Error().text;
    LogRss(m_context, text);
    m_context.log.ReportFailure(text);
    return false;
}

}  // namespace kvRSSFramework
