// CInternet: the HTTP client of the update feature over the program's one libcurl client
// (net::HttpDownload). Open makes a session, ConnectToServer picks the update server (a base
// address "http[s]://host[:port]"; https checks the certificate and host name), DownloadFile
// fetches one object of that server into a local file.
//
// A download is complete or it is nothing: the body goes to a temporary file beside the local
// file, which is renamed into place (replacing it) only when the status was 200 or 206, the
// body was not empty and as long as announced. Any other status, a time-out, a refused
// connection or a short body is a Failure and leaves the local path as it was.
//
// A 401 or 407 answer asks the credential prompt, when one is set, for a user name and
// password of the server or proxy and sends the request again with them; a cancelled question
// fails the download. Without a prompt (a run without a console) the answer fails like any
// other status. Confirmed credentials are kept in memory for the further downloads of that
// connection and dropped with it.
//
// A time budget, where set, bounds the downloads that follow in all: each request gets what is
// left of it (and connects within the connect time-out or what is left, whichever is shorter);
// the time the credential prompt takes is not counted. A download that finds nothing left
// fails as a time-out without a request. After a download that ended by a time-out, LastStall
// says what did not answer: the step (connect, a proxy's CONNECT, the TLS handshake, the
// answer, the rest of the body) and who (the server, or the proxy where it was the proxy).
//
// Each failure is returned with a text that names the object (the last one is kept in
// m_strLastError) and written to the admin log, when one is given, with libcurl's code and
// text. No password is ever part of a text. Not copyable; one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/HttpDownload.h"
#include "platform/Result.h"

class CLogging;

namespace update {

// Called after every piece written: bytes so far, announced length (0 when none), the server
// and the object path as passed to DownloadFile.
using DownloadProgress = std::function<void(std::uint64_t soFar, std::uint64_t total, const std::string& server,
                                            const std::string& objectPath)>;

// What a server or proxy asking for credentials is asked about.
struct CredentialRequest {
    std::string server;
    std::string objectPath;
    bool proxy = false;  // a 407 of a proxy, else a 401 of the server
};

// What did not answer when a download ended by a time-out: the step it waited for and a text
// that names the step and who (the server, or the proxy where it was the proxy).
struct DownloadStall {
    net::HttpStage stage = net::HttpStage::Connect;
    std::string text;
    // Whether the whole-transfer bound ended it, not the connect time-out.
    bool WholeTransfer() const { return stage == net::HttpStage::Answer || stage == net::HttpStage::Body; }
};

// Answers with the user name and password to send, or nothing to cancel.
using CredentialPrompt = std::function<std::optional<net::HttpCredentials>(const CredentialRequest&)>;

class CInternet {
public:
    explicit CInternet(net::HttpDownloadOptions options = {}, const CLogging* adminLog = nullptr)
        : m_options(options), m_adminLog(adminLog)
    {
    }
    CInternet(const CInternet&) = delete;
    CInternet& operator=(const CInternet&) = delete;
    virtual ~CInternet() = default;

    // Drops any connection and session and makes a new session; false when no client can be made.
    bool Open();
    // Needs an open session. `server` is "http://host[:port]" or "https://host[:port]".
    bool ConnectToServer(const std::string& server);
    // Drops the connection, the session and the credentials given for them.
    void Close();
    bool IsConnected() const { return m_session != nullptr && !m_szServerName.empty(); }
    const std::string& ServerName() const { return m_szServerName; }

    void SetCredentialPrompt(CredentialPrompt prompt) { m_prompt = std::move(prompt); }

    // GET of `objectPath` ('/' put in front when missing) into `localPath`; the number of bytes.
    [[nodiscard]] platform::Result<std::uint64_t> DownloadFile(const std::string& objectPath,
                                                               const std::filesystem::path& localPath,
                                                               const DownloadProgress* progress = nullptr);

    // The minimum rate of the downloads that follow (see net::TransferPace); none: no bound.
    void SetMinimumRate(std::optional<net::HttpMinimumRate> rate);
    // `left` of a budget of `length` bounds the downloads that follow, until ClearTimeBudget.
    void SetTimeBudget(std::chrono::milliseconds left, std::chrono::milliseconds length);
    void ClearTimeBudget() { m_budget.reset(); }
    // What is left of the budget (none set: zero).
    std::chrono::milliseconds TimeBudgetLeft() const;
    // The time spent in the credential prompt since this object was made.
    std::chrono::steady_clock::duration TimeInPrompts() const { return m_timeInPrompts; }
    // What did not answer, where the last download ended by a time-out; none otherwise.
    const std::optional<DownloadStall>& LastStall() const { return m_lastStall; }

    // Writes "<text> error code: <code>\nMessage: <message>\n" to the admin log.
    void LogInternetError(int code, const std::string& text, const std::string& message) const;

    std::string m_strLastError;

private:
    platform::Result<std::uint64_t> Fetch(const std::string& objectPath, const std::string& objectName,
                                          const std::filesystem::path& localPath, const DownloadProgress* progress);
    bool AskCredentials(long status, const std::string& objectPath);
    // The failure of an answer that got through but cannot be taken; nothing when it can.
    std::optional<platform::Failure> RefuseAnswer(const char* path, const net::HttpResponse& answer);
    platform::Failure Fail(platform::Failure failure);
    platform::Failure Fail(platform::FailureKind kind, std::string text, int code, const std::string& message);
    void ForgetCredentials();
    std::optional<platform::Failure> RefuseSpentBudget(const char* path, const std::string& objectName);
    // One request within the time-outs and what is left of the budget, charged to it.
    platform::Result<net::HttpResponse> TimedGet(const std::string& objectName, const net::HttpBodySink& sink,
                                                 net::HttpLogins logins);
    std::string StallText(const std::string& objectName, std::chrono::milliseconds connect,
                          std::chrono::milliseconds total) const;
    std::string TotalBoundText(std::chrono::milliseconds total) const;

    struct TimeBudget {
        std::chrono::milliseconds left;
        std::chrono::milliseconds length;
    };

    net::HttpDownloadOptions m_options;
    const CLogging* m_adminLog;
    std::unique_ptr<net::HttpDownload> m_session;
    std::string m_szServerName;
    CredentialPrompt m_prompt;
    std::optional<net::HttpCredentials> m_serverLogin;
    std::optional<net::HttpCredentials> m_proxyLogin;
    std::optional<TimeBudget> m_budget;
    std::chrono::steady_clock::duration m_timeInPrompts{};
    std::optional<DownloadStall> m_lastStall;
};

}  // namespace update
