#include "net/HttpDownload.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/SecureClear.h"
#include "util/DurationText.h"
#include "util/Text.h"
#include "util/UrlPassword.h"

namespace net {

constexpr bool SameCode(HttpErrorCode ours, CURLcode theirs) { return static_cast<int>(ours) == static_cast<int>(theirs); }
static_assert(SameCode(HttpBadAddress, CURLE_URL_MALFORMAT) && SameCode(HttpPartialBody, CURLE_PARTIAL_FILE) &&
              SameCode(HttpStatusRefused, CURLE_HTTP_RETURNED_ERROR) && SameCode(HttpWriteFailed, CURLE_WRITE_ERROR) &&
              SameCode(HttpTimedOut, CURLE_OPERATION_TIMEDOUT) && SameCode(HttpTooSlow, CURLE_ABORTED_BY_CALLBACK));

const char* ToString(HttpStage stage)
{
    switch (stage) {
    case HttpStage::Connect: return "connect";
    case HttpStage::ProxyTunnel: return "proxy tunnel";
    case HttpStage::TlsHandshake: return "TLS handshake";
    case HttpStage::Answer: return "answer";
    case HttpStage::Body: return "body";
    }
    return "?";
}

namespace {

CURL* Handle(void* handle) { return static_cast<CURL*>(handle); }

// curl_global_init is not thread-safe in this libcurl; it runs once, before the first handle.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl loads its own CA bundle; the trust store of the program is OpenSSL's default paths
// (what the mail clients use), so they are added to every new TLS context as well.
CURLcode AddDefaultTrustStore(CURL*, void* context, void*)
{
    return SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(context)) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// "HTTP/1.1 404 Not Found" -> "Not Found"; "HTTP/2 200" -> "".
std::string ReasonOf(std::string_view statusLine)
{
    while (!statusLine.empty() && (statusLine.back() == '\r' || statusLine.back() == '\n'))
        statusLine.remove_suffix(1);
    const std::size_t code = statusLine.find(' ');
    if (code == std::string_view::npos)
        return {};
    const std::size_t reason = statusLine.find(' ', code + 1);
    return reason == std::string_view::npos ? std::string() : std::string(statusLine.substr(reason + 1));
}

// A link without its user part, and the login that part held.
struct LinkAndLogin {
    std::string link;
    std::optional<HttpCredentials> login;
};

// Takes the user name and password out of a link ("https://user:p%40ss@host/feed"), decoded as
// the URL encodes them, so they reach libcurl as a login of their own: libcurl's error texts and
// the effective URL then never hold them. A link without a user part, or one libcurl cannot
// parse (it refuses it itself), stays as it is.
LinkAndLogin SplitLogin(const std::string& url)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    // The flags with which libcurl itself reads CURLOPT_URL.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {url, std::nullopt};
    // The part's text, or the libcurl code that says why there is none.
    const auto part = [&](CURLUPart which, unsigned flags, std::string& value) {
        char* text = nullptr;
        const CURLUcode code = curl_url_get(parsed.get(), which, &text, flags);
        const std::unique_ptr<char, decltype(&curl_free)> owned(text, &curl_free);
        if (code == CURLUE_OK)
            value = text;
        return code;
    };
    HttpCredentials login;
    if (part(CURLUPART_USER, CURLU_URLDECODE, login.user) != CURLUE_OK)
        return {url, std::nullopt};
    // A password that cannot be decoded is no empty one: the link goes to libcurl as it is.
    if (const CURLUcode code = part(CURLUPART_PASSWORD, CURLU_URLDECODE, login.password);
        code != CURLUE_OK && code != CURLUE_NO_PASSWORD)
        return {url, std::nullopt};
    std::string bare;
    if (curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        part(CURLUPART_URL, 0, bare) != CURLUE_OK)
        return {url, std::nullopt};
    return {std::move(bare), std::move(login)};
}

// The options of one login: the server's or the proxy's.
struct LoginOptions {
    CURLoption schemes;
    CURLoption user;
    CURLoption password;
};
constexpr LoginOptions kServerLogin{CURLOPT_HTTPAUTH, CURLOPT_USERNAME, CURLOPT_PASSWORD};
constexpr LoginOptions kProxyLogin{CURLOPT_PROXYAUTH, CURLOPT_PROXYUSERNAME, CURLOPT_PROXYPASSWORD};

void SetLogin(CURL* curl, const LoginOptions& options, long schemes, const HttpCredentials& login)
{
    curl_easy_setopt(curl, options.schemes, schemes);
    curl_easy_setopt(curl, options.user, login.user.c_str());
    curl_easy_setopt(curl, options.password, login.password.c_str());
}

// What a request did, as libcurl shows it: the step it reached, whether it went to a proxy, and
// its pace. The steps are read from the protocol's own data (the request line sent, the status
// lines received, TLS records sent), never from libcurl's informational texts.
struct RequestWatch {
    HttpStage stage = HttpStage::Connect;
    bool proxied = false;
    std::optional<TransferPace> pace;
    const std::uint64_t* received = nullptr;  // the body bytes of the transfer so far
    bool tooSlow = false;

    void Sent(std::string_view header)
    {
        if (header.rfind("CONNECT ", 0) == 0) {
            stage = HttpStage::ProxyTunnel;
            proxied = true;
            return;
        }
        // A request line with an absolute target ("GET http://host/x HTTP/1.1") goes to a proxy.
        const std::string_view target = header.substr(std::min(header.find(' '), header.size()));
        proxied = proxied || target.rfind(" http://", 0) == 0 || target.rfind(" https://", 0) == 0;
        stage = HttpStage::Answer;
    }

    void Received(std::string_view header)
    {
        if (header.rfind("HTTP/", 0) != 0)
            return;
        // The proxy's answer to CONNECT opens the tunnel: the server's TLS handshake comes next.
        stage = stage == HttpStage::ProxyTunnel ? HttpStage::TlsHandshake : HttpStage::Body;
    }
};

int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* opaque)
{
    auto& watch = *static_cast<RequestWatch*>(opaque);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT)
        watch.Sent(text);
    else if (type == CURLINFO_HEADER_IN)
        watch.Received(text);
    else if (type == CURLINFO_SSL_DATA_OUT && watch.stage == HttpStage::Connect)
        watch.stage = HttpStage::TlsHandshake;
    return 0;
}

// Called for every new connection (a redirect to another host makes one).
int OnSocket(void* opaque, curl_socket_t, curlsocktype purpose)
{
    auto& watch = *static_cast<RequestWatch*>(opaque);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        watch.stage = HttpStage::Connect;
        watch.proxied = false;
    }
    return CURL_SOCKOPT_OK;
}

// libcurl calls this about once a second while nothing moves, and more often while data comes.
int OnProgress(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& watch = *static_cast<RequestWatch*>(opaque);
    if (watch.pace && watch.pace->TooSlow(TransferPace::Clock::now(), *watch.received)) {
        watch.tooSlow = true;
        return 1;  // ends the transfer with CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
}

// Wipes and forgets the links, which may hold logins and tokens.
void WipeLinks(std::vector<std::string>& links)
{
    for (std::string& link : links)
        platform::SecureClear(link);
    links.clear();
}

// The link a redirect's Location names, resolved against the link `curl` requested last.
std::string ResolvedTarget(CURL* curl, const std::string& location)
{
    char* requested = nullptr;
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &requested) != CURLE_OK || requested == nullptr ||
        curl_url_set(url.get(), CURLUPART_URL, requested, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return location;
    char* resolved = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK)
        return location;
    std::string target(resolved);
    curl_free(resolved);
    return target;
}

}  // namespace

struct HttpDownload::Transfer {
    void* handle = nullptr;  // CURL*
    std::vector<std::string> redirectTargets;
    const HttpBodySink* sink = nullptr;
    std::uint64_t maxBodyBytes = 0;
    std::uint64_t received = 0;
    std::string statusText;
    bool tooLarge = false;
    bool sinkRefused = false;
    RequestWatch watch;
};

HttpDownload::HttpDownload(HttpDownloadOptions options) : m_options(options)
{
    InitCurlOnce();
    m_handle = curl_easy_init();
    if (m_handle == nullptr)
        throw std::runtime_error("curl_easy_init failed");
}

HttpDownload::~HttpDownload()
{
    curl_easy_cleanup(Handle(m_handle));
    WipeLinks(m_redirectTargets);
}

void HttpDownload::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total)
{
    m_options.connectTimeout = connect;
    m_options.totalTimeout = total;
}

std::uint64_t HttpDownload::AnnouncedLength() const
{
    curl_off_t length = -1;
    if (curl_easy_getinfo(Handle(m_handle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return 0;
    return static_cast<std::uint64_t>(length);
}

void HttpDownload::SetFixedOptions()
{
    CURL* curl = Handle(m_handle);
    // No signals: the time-outs must not rely on SIGALRM in a process with other work.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, m_options.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddDefaultTrustStore);
    // A declared length over the cap ends the transfer before the body; the write callback
    // enforces the cap for bodies without a length, and counts a compressed body as decoded.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_options.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (m_options.decodeCompressed)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (!m_options.userAgent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_options.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpDownload::OnBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpDownload::OnHeader);
}

std::size_t HttpDownload::OnBody(char* data, std::size_t size, std::size_t count, void* opaque)
{
    auto& transfer = *static_cast<Transfer*>(opaque);
    const std::size_t bytes = size * count;
    transfer.received += bytes;
    if (transfer.received > transfer.maxBodyBytes) {
        transfer.tooLarge = true;
        return 0;  // anything but `bytes` makes curl stop with CURLE_WRITE_ERROR
    }
    if (!(*transfer.sink)(std::string_view(data, bytes))) {
        transfer.sinkRefused = true;
        return 0;
    }
    return bytes;
}

// Every response of a redirect chain passes its status line here; the last one stays.
std::size_t HttpDownload::OnHeader(char* data, std::size_t size, std::size_t count, void* opaque)
{
    auto& transfer = *static_cast<Transfer*>(opaque);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0)
        transfer.statusText = ReasonOf(line);
    else if (util::StartsWithNoCase(line, "Location:"))
        transfer.redirectTargets.push_back(ResolvedTarget(Handle(transfer.handle), util::Trim(line.substr(9))));
    return size * count;
}

std::string HttpDownload::ErrorText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

void HttpDownload::WatchTransfer(Transfer& transfer)
{
    CURL* curl = Handle(m_handle);
    // The debug function sees the protocol data; with it set, libcurl writes nothing to stderr.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer.watch);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &OnSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &transfer.watch);
    transfer.watch.received = &transfer.received;
    if (m_options.minimumRate) {
        transfer.watch.pace.emplace(*m_options.minimumRate, TransferPace::Clock::now());
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer.watch);
    }
}

HttpReach HttpDownload::ReachOf(const Transfer& transfer) const
{
    HttpReach reach{transfer.watch.stage, {}};
    char* address = nullptr;
    long port = 0;
    // The peer of the connection is the proxy when the request went to one.
    if (transfer.watch.proxied && curl_easy_getinfo(Handle(m_handle), CURLINFO_PRIMARY_IP, &address) == CURLE_OK &&
        address != nullptr && *address != '\0' &&
        curl_easy_getinfo(Handle(m_handle), CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) {
        const std::string host = address;
        reach.proxy = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    }
    return reach;
}

void HttpDownload::SetLogins(HttpLogins logins, const std::optional<HttpCredentials>& linkLogin)
{
    CURL* curl = Handle(m_handle);
    constexpr long kAsAsked = CURLAUTH_BASIC | CURLAUTH_DIGEST;
    constexpr long kBasic = CURLAUTH_BASIC;
    // Credentials given apart are offered as the server asks for them (its 401 names the
    // scheme) and win over a link's own login, as libcurl's options win over a login in the
    // link. A link's login goes as Basic with the first request, as libcurl sends a login
    // written in the link: a private feed that answers a request without it with 403 or 404
    // never asks for it.
    if (logins.server != nullptr)
        SetLogin(curl, kServerLogin, kAsAsked, *logins.server);
    else if (linkLogin)
        SetLogin(curl, kServerLogin, kBasic, *linkLogin);
    if (logins.proxy != nullptr)
        SetLogin(curl, kProxyLogin, kAsAsked, *logins.proxy);
}

std::optional<HttpCredentials> HttpDownload::LinkLogin(const std::string& url) { return SplitLogin(url).login; }

platform::Result<HttpResponse> HttpDownload::Get(const std::string& url, const HttpBodySink& sink, HttpLogins logins)
{
    CURL* curl = Handle(m_handle);
    // Reset keeps the connection cache and TLS sessions of the handle, but no option of the
    // previous request.
    curl_easy_reset(curl);
    SetFixedOptions();
    WipeLinks(m_redirectTargets);
    Transfer transfer;
    transfer.handle = m_handle;
    transfer.sink = &sink;
    transfer.maxBodyBytes = m_options.maxBodyBytes;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    WatchTransfer(transfer);
    const LinkAndLogin split = SplitLogin(url);
    curl_easy_setopt(curl, CURLOPT_URL, split.link.c_str());
    SetLogins(logins, split.login);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    m_redirectTargets = std::move(transfer.redirectTargets);
    m_lastErrorCode = code;
    m_lastReach = ReachOf(transfer);
    // A bound of this class that ended the transfer is named as such, not by libcurl's text.
    const std::string ownBound =
        transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED
            ? "body larger than " + std::to_string(m_options.maxBodyBytes) + " bytes"
        : transfer.watch.tooSlow ? "fewer than " + std::to_string(m_options.minimumRate->bytesPerSecond) +
                                       " bytes a second came over the last " +
                                       util::DurationText(m_options.minimumRate->window)
                                 : std::string();
    m_lastErrorText = code == CURLE_OK    ? std::string()
                      : !ownBound.empty() ? ownBound
                                          : std::string(error[0] != '\0' ? error : curl_easy_strerror(code));
    if (code != CURLE_OK) {
        long redirects = 0;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
        std::string text = !ownBound.empty()      ? ownBound
                           : transfer.sinkRefused ? std::string("body refused by its reader")
                           : redirects > 0        ? std::string(curl_easy_strerror(code)) + " (after a redirect)"
                                                  : m_lastErrorText;
        const bool temporary = code == CURLE_OPERATION_TIMEDOUT || code == CURLE_COULDNT_CONNECT ||
                               code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_RECV_ERROR ||
                               code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING || transfer.watch.tooSlow;
        // The link libcurl was given, without the login it was given apart (one it could not
        // split keeps it), with its passwords masked as a whole link's.
        text = "GET " + util::MaskLinkPasswords(split.login ? split.link : url) + ": " + text;
        return temporary ? platform::TemporaryFailure(std::move(text)) : platform::PermanentFailure(std::move(text));
    }
    HttpResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (char* finalUrl = nullptr; curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl)
        response.finalUrl = finalUrl;
    response.statusText = std::move(transfer.statusText);
    response.bodyBytes = transfer.received;
    return response;
}

}  // namespace net
