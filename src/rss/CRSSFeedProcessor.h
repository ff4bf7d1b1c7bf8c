// kvRSSFramework::CRSSFeedProcessor: one feed in one RSS step of a batch run. The constructor
// downloads the feed's Link (net::HttpDownload), reads the document (ParseFeedDocument) into
// its own copy of the feed record and keeps the items that are new since the record's
// LastCheck, oldest first. SendFeedItems then mails them, one SMTP session per item, and
// moves LastCheck past each item only once the server accepted its mail.
//
// Results live in Source: Status ("Invalid Link" while downloads fail, empty once one
// succeeds), LastCheck, the channel fields, and StateChanged = 1 when LastCheck or Status
// changed, so the feed run copies them back into the feed list.
// A failed download (an HTTP status of 400 or more, 304, or no answer at all: connect, DNS,
// TLS, time-out, a redirect elsewhere than http/https, a body over the size cap) is logged to
// the RSS log, and when it turns the feed's status to failing one "Invalid Rss Link" warning
// goes to the feed's destination. A document that is not XML is logged and gives no items.
// Nothing is thrown to the caller. Main thread; blocks for the download and the SMTP sessions.
#pragma once

#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "engine/EngineContext.h"
#include "net/HttpDownload.h"

class CSMTPConfig;
class CSMTPMessage;

namespace kvRSSFramework {

inline constexpr const char* kInvalidLinkStatus = "Invalid Link";

class CRSSFeedProcessor {
public:
    CRSSFeedProcessor(const EngineContext& context, net::HttpDownload& http, CFeedSource source);
    virtual ~CRSSFeedProcessor() = default;

    // `serverIndex`: index into the configuration's SMTP server list; -1 for none.
    void SendFeedItems(const std::string& destination, int serverIndex);

    bool DownloadFailed() const { return m_downloadFailed; }

    CFeedSource Source;
    std::vector<CFeedItem> Items;  // the new items, oldest first

private:
    void DownloadFeed(const std::string& link, const std::string& destination);
    void ReadDocument(const std::string& body);
    // Logs `cause` and marks the feed failing.
    void MarkFailed(const std::string& destination, const std::string& cause);
    // Logs `text` and reports it as a failure of this feed (CLogging::ReportFailure); false.
    bool Fail(const std::string& text) const;
    void SetStatus(const std::string& status);
    // True when the server accepted the mail; a failure is logged here.
    bool SendItem(const CSMTPConfig& server, const CSMTPMessage& message);

    const EngineContext& m_context;
    net::HttpDownload& m_http;
    bool m_downloadFailed = false;
};

}  // namespace kvRSSFramework
