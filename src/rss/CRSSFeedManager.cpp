#include "rss/CRSSFeedManager.h"

#include "platform/LogLine.h"
#include "rss/CRSSFeedProcessor.h"
#include "rss/FeedDestination.h"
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
    for (std::size_t index = 0; index < m_context.config.m_feeds.size(); ++index)
        if (IsDue(m_context.config.m_feeds[index], m_context.clock.Now()) && !RunFeed(index))
            return;
}

bool CRSSFeedManager::RunFeed(std::size_t index)
{
    const CFeedSource feed = m_context.config.m_feeds[index];
    const platform::Result<CSMTPAddress> destination = ReadDestination(feed.Destination);
    if (!destination) {
        const std::string text = FeedLineStart(feed.Link) + "its Destination '" + feed.Destination + "' " +
                                 destination.Error().text +
                                 ", so the feed is not read; its items wait until it names one address";
        LogRss(m_context, text);
        m_context.log.ReportFailure(text);
        return true;
    }
    LogRss(m_context, platform::FormatLocalTime(m_context.clock.Now(), "%Y-%m-%d %H:%M:%S") + " Update RSS Feed for " +
                          feed.Destination + " : " + FeedLinkShown(feed.Link));
    CRSSFeedProcessor processor(m_context, m_http, feed, destination.Value());
    Write last = Write::Written;
    const auto save = [this, index, &last](const CFeedSource& source) {
        last = SaveState(index, source);
        return last == Write::Written;
    };
    if (processor.DownloadFailed())
        processor.WarnOfFailedReading(save);
    else
        processor.SendFeedItems(RouteOfItems(m_context.config, destination.Value().m_sEmailAddress), save);
    return last != Write::StepStopped;
}

CRSSFeedManager::Write CRSSFeedManager::SaveState(std::size_t index, const CFeedSource& source)
{
    CMasterConfig& config = m_context.config;
    CopyRunState(source, config.m_feeds[index]);
    const CMasterConfig::FileContext files{m_context.log, m_context.programFolder, m_context.clock, m_context.fileIo};
    const auto saved = config.SaveRSSFeedState(index, files);
    if (saved && saved.Value() == CMasterConfig::FeedStateWrite::Written)
        return Write::Written;
    const std::string feed = FeedLineStart(source.Link);
    const std::string text =
        saved ? feed + "its entry in " + config.RssListPath() +
                    " has another Link or Destination, or is gone, since the run read the list, so the feed stops "
                    "for this run and its state is not written"
              : feed + "its state was not saved, so the RSS step stops: " + saved.Error().text;
    LogRss(m_context, text);
    m_context.log.ReportFailure(text);
    return saved ? Write::FeedStopped : Write::StepStopped;
}

}  // namespace kvRSSFramework
