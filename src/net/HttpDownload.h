// HttpDownload: the program's one HTTP client (libcurl), for RSS feeds and the update check.
// Owns one curl handle that every Get reuses, so connections and TLS sessions to the same
// server are kept between requests. Plain GET only, no cookies, no extra headers.
//
// Safety: TLS 1.2 or later with the peer certificate and host name checked against OpenSSL's
// default trust store (so SSL_CERT_FILE and SSL_CERT_DIR apply, as for the mail clients);
// nothing turns the check off. Only http and https are requested, and redirects are followed
// only to http and https, at most `maxRedirects` of them. Connect and whole-transfer time-outs
// bound every request (the connect time-out covers a proxy's CONNECT and the TLS handshake);
// a body larger than `maxBodyBytes` ends the transfer, and so does, where `minimumRate` is
// set, a transfer that fell below that pace. A proxy is the one libcurl takes from the
// environment (http_proxy, https_proxy, all_proxy, no_proxy).
//
// Get hands the body to a sink callback as it arrives, without keeping it. It returns the
// final response (status, reason text) for any answer the server gave, 4xx and 5xx included:
// judging the status is the caller's decision. A transfer that got no complete answer
// (connect, DNS, TLS, time-out, a refused redirect, the size cap, the sink's refusal) is a
// Failure whose text names the curl error; it is never logged here. After a redirect the text
// is libcurl's general one for the error, which names no host or link: the redirect's target
// is not shown. LastErrorCode and LastErrorText give libcurl's code and text of the last Get
// (CURLE_OK and "" after a transfer that got an answer; for a transfer this class ended itself,
// the size cap or the minimum rate, the text names that bound). LastReach tells how far the
// last Get got and through which proxy, so that a time-out can name what did not answer.
//
// Credentials, when given, are offered to the server (Basic or Digest, as it asks) or to the
// proxy for that one request; they are never sent to another host of a redirect and never
// appear in a failure text. A user name and password in the URL itself ("user:pass@host") are
// taken out of it and sent as Basic with the first request, unless server credentials are
// given; the failure text names the URL with that password masked.
// One thread at a time per object; objects on different threads are independent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/TransferPace.h"
#include "platform/Result.h"

namespace net {

struct HttpDownloadOptions {
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds totalTimeout{std::chrono::seconds(120)};
    long maxRedirects = 5;
    std::uint64_t maxBodyBytes = 16 * 1024 * 1024;  // of the body as decoded
    std::string userAgent;  // none sent when empty
    // Offer gzip and deflate to the server and decode a body it compressed with them; the sink
    // then gets the decoded bytes. Off: the body is handed on as it came.
    bool decodeCompressed = false;
    // Where set, a transfer ends once it fell below this pace (see TransferPace).
    std::optional<HttpMinimumRate> minimumRate;
};

struct HttpResponse {
    long status = 0;
    std::string statusText;   // the reason phrase of the final status line ("Not Found")
    std::string finalUrl;     // after redirects
    std::uint64_t bodyBytes = 0;
};

// libcurl's codes (CURLcode) of the failures that a caller finds itself after a transfer, and
// of a time-out and of a transfer ended for its pace.
enum HttpErrorCode {
    HttpBadAddress = 3,
    HttpPartialBody = 18,
    HttpStatusRefused = 22,
    HttpWriteFailed = 23,
    HttpTimedOut = 28,
    HttpTooSlow = 42
};

// The step a request had reached when it ended: on a time-out, the one that did not answer.
enum class HttpStage {
    Connect,       // the TCP connection, to the server or to a proxy
    ProxyTunnel,   // a proxy's answer to CONNECT
    TlsHandshake,  // the TLS handshake with the server
    Answer,        // the status line of the answer
    Body           // the rest of the answer
};

const char* ToString(HttpStage stage);

struct HttpReach {
    HttpStage stage = HttpStage::Connect;
    // "address:port" of the proxy the request went to ("[v6]:port"); empty when it went to
    // the server itself or the connection to a proxy never came up.
    std::string proxy;
};

struct HttpCredentials {
    std::string user;
    std::string password;
};

struct HttpLogins {
    const HttpCredentials* server = nullptr;
    const HttpCredentials* proxy = nullptr;
};

// Takes one piece of the body; false stops the transfer (Get then fails).
using HttpBodySink = std::function<bool(std::string_view piece)>;

class HttpDownload {
public:
    // Throws: std::runtime_error when libcurl cannot make a handle (out of memory).
    explicit HttpDownload(HttpDownloadOptions options = {});
    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;
    ~HttpDownload();

    [[nodiscard]] platform::Result<HttpResponse> Get(const std::string& url, const HttpBodySink& sink,
                                                     HttpLogins logins = {});

    // The login a link carries ("https://user:p%40ss@host/" gives user and "p@ss"), decoded
    // as Get sends it; none where the link has no user part or Get passes it on as it is.
    static std::optional<HttpCredentials> LinkLogin(const std::string& url);

    // The links the last Get was sent on to: each redirect's target as its server named it
    // (resolved against the link it answered), with any login and query it carries, for the
    // caller to mask the secrets they hold. Wiped at the next Get and by the destructor.
    const std::vector<std::string>& RedirectTargets() const { return m_redirectTargets; }

    int LastErrorCode() const { return m_lastErrorCode; }
    const std::string& LastErrorText() const { return m_lastErrorText; }
    // libcurl's text of a code of its own (CURLcode).
    static std::string ErrorText(int code);

    const HttpDownloadOptions& Options() const { return m_options; }
    // The connect and whole-transfer time-outs, and the minimum rate, of the requests that follow.
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
    void SetMinimumRate(std::optional<HttpMinimumRate> rate) { m_options.minimumRate = rate; }
    const HttpReach& LastReach() const { return m_lastReach; }
    // The Content-Length of the response being received (ask from the sink) or last received;
    // 0 when the server announced none.
    std::uint64_t AnnouncedLength() const;

private:
    struct Transfer;
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    void WatchTransfer(Transfer& transfer);
    HttpReach ReachOf(const Transfer& transfer) const;
    void SetFixedOptions();
    void SetLogins(HttpLogins logins, const std::optional<HttpCredentials>& linkLogin);

    HttpDownloadOptions m_options;
    void* m_handle = nullptr;  // CURL*
    int m_lastErrorCode = 0;
    std::string m_lastErrorText;
    HttpReach m_lastReach;
    std::vector<std::string> m_redirectTargets;
};

}  // namespace net
