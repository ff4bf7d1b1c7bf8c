// kvRSSFramework::CRSSFeedManager: the RSS step of a batch run. UpdateFeeds goes through the
// configuration's feed list in order; every feed whose refresh interval has passed since its
// last complete run (by the context's clock) is downloaded and read by a CRSSFeedProcessor, its
// new items are mailed (ItemRoute.h: through the server of the account that receives the feed's
// destination, else through the default servers), and the feed's run state (ItemKeys,
// LastCheck, LastDownload, Status) goes back into the list and into the list file: after each
// item accepted or refused for good and at the end of each feed, only that feed's run state is
// replaced in the file as it is then (CMasterConfig::SaveRSSFeedState), so a stop mails again at
// most the item whose reply was pending. A write that fails ends the step (one line).
// LastDownload moves only when every new item was mailed or refused for good: a feed with items
// no server took is read again at the next run, whatever its refresh rate, and the run reports
// one line naming the feed and the cause.
// Holds no state between runs besides the HTTP handle it reuses for every feed; each download is
// bounded (FeedDownloadOptions), so one feed cannot hold the batch run. Failures are logged and
// reported where they are found; nothing is thrown. Main thread.
#pragma once

#include <cstddef>

#include "config/CFeedSource.h"
#include "engine/EngineContext.h"
#include "net/HttpDownload.h"

namespace kvRSSFramework {

class CRSSFeedManager {
public:
    explicit CRSSFeedManager(const EngineContext& context, net::HttpDownloadOptions http = FeedDownloadOptions());
    virtual ~CRSSFeedManager() = default;

    // The bounds of one feed download: 10 s to connect, 30 s in all, a body of 16 MiB as decoded
    // (a server may send it compressed with gzip or deflate).
    static net::HttpDownloadOptions FeedDownloadOptions();
    const net::HttpDownload& Http() const { return m_http; }

    void UpdateFeeds();

private:
    // Copies the run state of `source` into m_feeds[index] and writes it into the list file;
    // false (after the step's line) when the write failed.
    bool SaveState(std::size_t index, const CFeedSource& source);

    const EngineContext& m_context;
    net::HttpDownload m_http;
};

}  // namespace kvRSSFramework
