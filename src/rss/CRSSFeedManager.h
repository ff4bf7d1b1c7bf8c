// kvRSSFramework::CRSSFeedManager: the RSS step of a batch run. UpdateFeeds goes through the
// configuration's feed list in order; every feed whose refresh interval has passed since its
// last download (by the context's clock) is downloaded and read by a
// CRSSFeedProcessor, its new items are mailed through the SMTP server of the account that
// receives the feed's destination, and the feed's new LastCheck and Status are written back
// into the list. Storing the list is the caller's (the batch run saves the RSS list file right
// after). Holds no state between runs besides the HTTP handle it reuses for every feed; each
// download is bounded (FeedDownloadOptions), so one feed cannot hold the batch run.
// Failures are logged by the processor; nothing is thrown. Main thread.
#pragma once

#include "engine/EngineContext.h"
#include "net/HttpDownload.h"

namespace kvRSSFramework {

class CRSSFeedManager {
public:
    explicit CRSSFeedManager(const EngineContext& context, net::HttpDownloadOptions http = FeedDownloadOptions());
    virtual ~CRSSFeedManager() = default;

    // The bounds of one feed download: 10 s to connect, 30 s in all.
    static net::HttpDownloadOptions FeedDownloadOptions();
    const net::HttpDownload& Http() const { return m_http; }

    void UpdateFeeds();

private:
    const EngineContext& m_context;
    net::HttpDownload m_http;
};

}  // namespace kvRSSFramework
