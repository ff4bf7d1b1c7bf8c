// kvRSSFramework::CRSSFeedManager: the RSS step of a batch run. UpdateFeeds goes through the
// configuration's feed list in order; every feed whose refresh interval has passed since its
// last complete run (by the context's clock) is downloaded and read by a CRSSFeedProcessor, its
// new items are mailed to the address its Destination names (ReadDestination; ItemRoute.h:
// through the server of the account that receives it, else through the default servers), and
// the feed's run state (ItemKeys with their pending keys, LastCheck, LastDownload, Status) goes
// back into the list and into the list file as the processor writes it: only that feed's run
// state is replaced in the file as it is then (CMasterConfig::SaveRSSFeedState), so a stop
// mails again at most the item whose answer was pending or not yet recorded, and no item goes
// more than twice (PendingKeys.h).
// A Destination that names no single address stops that feed before its download (one line,
// its items untouched); an entry changed or removed in the file by hand meanwhile stops that
// feed at its next write (one line). A write that fails ends the step: no item of any feed goes
// after it (one line).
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
    // What became of a write of a feed's state.
    enum class Write { Written, FeedStopped, StepStopped };

    // Runs one due feed; false when the step stops.
    bool RunFeed(std::size_t index);
    // Copies the run state of `source` into m_feeds[index] and writes it into the list file;
    // says why where it could not.
    Write SaveState(std::size_t index, const CFeedSource& source);

    const EngineContext& m_context;
    net::HttpDownload m_http;
};

}  // namespace kvRSSFramework
