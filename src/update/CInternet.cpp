/*
 * Carries out the download client declared in CInternet.h. DownloadFile checks the connection and
 * puts a leading '/' on the path, then Fetch loops: it refuses a spent budget, opens a temporary
 * file, sends one request through TimedGet with the current logins, asks for credentials and tries
 * again on 401 or 407, and otherwise vets the answer with RefuseAnswer before moving the file into
 * place. Failures go through Fail, which records m_strLastError and, in its logging form, writes
 * the admin log. Open must come before ConnectToServer, and ConnectToServer before DownloadFile.
 */
#include "update/CInternet.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "logging/CLogging.h"
#include "platform/LogLine.h"
#include "platform/TempFile.h"
#include "util/DurationText.h"
#include "util/FormatText.h"

namespace update {

namespace {

bool IsServerAddress(const std::string& server)
{
    const bool scheme = server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0;
    const size_t host = server.find("://") + 3;
    // Only the scheme, host and port: object paths come from DownloadFile.
    return scheme && server.size() > host && server.find('/', host) == std::string::npos;
}

bool AsksForCredentials(long status) { return status == 401 || status == 407; }

// The log and m_strLastError keep the formatted text's final newline; only the returned Failure
// loses it.
std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace

bool CInternet::Open()
{
    // Closing first means a failed Open leaves no session and no server, so IsConnected is false.
    Close();
    try {
        net::HttpDownloadOptions options = m_options;
        // The fixed user agent goes into a copy, so m_options itself is left unchanged.
        options.userAgent = "brevix10";
        m_session = std::make_unique<net::HttpDownload>(options);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

bool CInternet::ConnectToServer(const std::string& server)
{
    // Cleared before any test, so a refused address leaves no server, credentials or stall from an
    // earlier connection.
    m_szServerName.clear();
    ForgetCredentials();
    m_lastStall.reset();
    if (m_session == nullptr)
        return false;
    if (!IsServerAddress(server)) {
        m_strLastError = "Failed to connect to updates server, Error:not an http or https address: " + server;
        // This failure only sets m_strLastError and writes the log; no Failure is returned.
        LogInternetError(net::HttpBadAddress, "Connect to server", net::HttpDownload::ErrorText(net::HttpBadAddress));
        return false;
    }
    m_szServerName = server;
    return true;
}

void CInternet::Close()
{
    m_session.reset();
    m_szServerName.clear();
    ForgetCredentials();
}

void CInternet::ForgetCredentials()
{
    m_serverLogin.reset();
    m_proxyLogin.reset();
}

void CInternet::LogInternetError(int code, const std::string& text, const std::string& message) const
{
    if (m_adminLog != nullptr)
        m_adminLog->WriteOldLogEntry(1, LogKindAdmin,
                                     FormatText("%s error code: %d\nMessage: %s\n", text.c_str(), code, message.c_str()));
}

platform::Failure CInternet::Fail(platform::Failure failure)
{
    m_strLastError = failure.text;
    return failure;
}

platform::Failure CInternet::Fail(platform::FailureKind kind, std::string text, int code, const std::string& message)
{
    LogInternetError(code, text, message);
    m_strLastError = text;
    return {kind, WithoutLineEnd(std::move(text))};
}

platform::Result<std::uint64_t> CInternet::DownloadFile(const std::string& objectPath,
                                                        const std::filesystem::path& localPath,
                                                        const DownloadProgress* progress)
{
    if (!IsConnected())
        return Fail(platform::PermanentFailure("Error downloading " + objectPath + ": not connected to a server"));
    if (objectPath.empty() || localPath.empty())
        return Fail(platform::PermanentFailure("Error downloading: no object path or local path"));
    // For example, "updates/a.bin" is requested as "/updates/a.bin" after the server address,
    // while messages and the prompt keep the path as given.
    const std::string objectName = objectPath.front() == '/' ? objectPath : "/" + objectPath;
    return Fetch(objectPath, objectName, localPath, progress);
}

void CInternet::SetMinimumRate(std::optional<net::HttpMinimumRate> rate)
{
    // Kept in m_options too, so a session made by a later Open has the same rate.
    m_options.minimumRate = rate;
    if (m_session != nullptr)
        m_session->SetMinimumRate(rate);
}

void CInternet::SetTimeBudget(std::chrono::milliseconds left, std::chrono::milliseconds length)
{
    // A negative `left` becomes zero, so the next download fails as a time-out without sending a
    // request.
    m_budget = TimeBudget{std::max(left, std::chrono::milliseconds::zero()), length};
}

std::chrono::milliseconds CInternet::TimeBudgetLeft() const
{
    return m_budget ? m_budget->left : std::chrono::milliseconds::zero();
}

bool CInternet::AskCredentials(long status, const std::string& objectPath)
{
    if (!m_prompt)
        return false;
    const CredentialRequest request{m_szServerName, objectPath, status == 407};
    const auto asked = std::chrono::steady_clock::now();
    std::optional<net::HttpCredentials> answer = m_prompt(request);
    // Only the Get in TimedGet is charged to the budget, so the time in the prompt is counted here
    // instead.
    m_timeInPrompts += std::chrono::steady_clock::now() - asked;
    if (!answer)
        return false;
    (request.proxy ? m_proxyLogin : m_serverLogin) = std::move(answer);
    return true;
}

std::optional<platform::Failure> CInternet::RefuseAnswer(const char* path, const net::HttpResponse& answer)
{
    using platform::FailureKind;
    // A 401 or 407 reaches this point only when no prompt is set or the prompt was cancelled,
    // since Fetch tries again after an answered prompt.
    if (answer.status != 200 && answer.status != 206) {
        std::string status = std::to_string(answer.status) + " " + answer.statusText;
        if (AsksForCredentials(answer.status))
            status += m_prompt ? " (no user name and password given)"
                               : " (no user name and password can be asked in this run)";
        return Fail(FailureKind::Permanent,
                    FormatText(
                        "Error downloading %s. Failed to retrieve a HTTP OK or partial content status, Error: %s\n",
                        path, status.c_str()),
                    net::HttpStatusRefused, net::HttpDownload::ErrorText(net::HttpStatusRefused));
    }
    const std::uint64_t announced = m_session->AnnouncedLength();
    // An announced length of 0 means none was given, so only an empty body is caught then. An
    // empty body is Permanent; a length mismatch, such as 500 bytes of 1000 announced, is
    // Temporary.
    if (answer.bodyBytes == 0 || (announced != 0 && answer.bodyBytes != announced))
        return Fail(answer.bodyBytes == 0 ? FailureKind::Permanent : FailureKind::Temporary,
                    FormatText("Error downloading %s. The body has %llu bytes of %llu announced\n", path,
                               static_cast<unsigned long long>(answer.bodyBytes),
                               static_cast<unsigned long long>(announced)),
                    net::HttpPartialBody, net::HttpDownload::ErrorText(net::HttpPartialBody));
    return std::nullopt;
}

// libcurl reads a time-out of 0 as none at all: a spent budget sends no request.
std::optional<platform::Failure> CInternet::RefuseSpentBudget(const char* path, const std::string& objectName)
{
    // Under 1 ms left counts as spent, since that would become a time-out of 0.
    if (!m_budget || m_budget->left >= std::chrono::milliseconds(1))
        return std::nullopt;
    const std::string length = util::DurationText(m_budget->length);
    // The stall is recorded at the Answer stage, so WholeTransfer reports the whole-transfer bound
    // as the cause.
    m_lastStall = DownloadStall{net::HttpStage::Answer,
                                m_szServerName + " did not answer the request for " + objectName + " within " + length};
    return Fail(platform::FailureKind::Temporary,
                FormatText("Error downloading %s. No time left of the %s for this server\n", path, length.c_str()),
                net::HttpTimedOut, net::HttpDownload::ErrorText(net::HttpTimedOut));
}

platform::Result<net::HttpResponse> CInternet::TimedGet(const std::string& objectName, const net::HttpBodySink& sink,
                                                       net::HttpLogins logins)
{
    using std::chrono::milliseconds;
    const milliseconds total = m_budget ? m_budget->left : m_options.totalTimeout;
    // For example, with 2 s of budget left and a 10 s connect time-out, both bounds become 2 s.
    const milliseconds connect = std::min(m_options.connectTimeout, total);
    m_session->SetTimeouts(connect, total);
    const auto started = std::chrono::steady_clock::now();
    auto response = m_session->Get(m_szServerName + objectName, sink, logins);
    if (m_budget) {
        const auto spent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
        // Charged whether or not the request succeeded, and kept at zero or more.
        m_budget->left = std::max(m_budget->left - spent, milliseconds::zero());
    }
    // Only a time-out records a stall; Fetch has already cleared any earlier one.
    if (!response && m_session->LastErrorCode() == net::HttpTimedOut)
        m_lastStall = DownloadStall{m_session->LastReach().stage, StallText(objectName, connect, total)};
    return response;
}

// "30 s", or "the 2 s left of 30 s" for a request that got what was left of a budget.
std::string CInternet::TotalBoundText(std::chrono::milliseconds total) const
{
    if (!m_budget || total >= m_budget->length)
        return util::DurationText(total);
    return "the " + util::DurationText(total) + " left of " + util::DurationText(m_budget->length);
}

std::string CInternet::StallText(const std::string& objectName, std::chrono::milliseconds connect,
                                 std::chrono::milliseconds total) const
{
    const net::HttpReach& reach = m_session->LastReach();
    const std::string through = reach.proxy.empty() ? std::string() : " through the proxy " + reach.proxy;
    const std::string within = " within " + util::DurationText(connect);
    // The Body stage falls through to the final return.
    switch (reach.stage) {
    case net::HttpStage::Connect:
        // libcurl's text names the address it could not reach: the server's or the proxy's.
        return "no connection to " + m_szServerName + within + " (" + m_session->LastErrorText() + ")";
    case net::HttpStage::ProxyTunnel:
        return "the proxy " + reach.proxy + " did not answer CONNECT for " + m_szServerName + within;
    case net::HttpStage::TlsHandshake:
        return m_szServerName + through + " did not finish the TLS handshake" + within;
    case net::HttpStage::Answer:
        return m_szServerName + through + " did not answer the request for " + objectName + " within " +
               TotalBoundText(total);
    case net::HttpStage::Body:
        break;
    }
    return m_szServerName + through + " did not send the whole of " + objectName + " within " + TotalBoundText(total);
}

platform::Result<std::uint64_t> CInternet::Fetch(const std::string& objectPath, const std::string& objectName,
                                                 const std::filesystem::path& localPath,
                                                 const DownloadProgress* progress)
{
    using platform::FailureKind;
    const char* path = objectPath.c_str();
    // Shared by a failed write in the sink and a failed commit, so both report as HttpWriteFailed.
    const auto writeFailed = [this](const platform::Failure& why) {
        return Fail(FailureKind::Temporary,
                    FormatText("An exception occured while writing to the download file, Error:%s\n", why.text.c_str()),
                    net::HttpWriteFailed, net::HttpDownload::ErrorText(net::HttpWriteFailed));
    };
    // Cleared so a stall from an earlier download does not outlive this one.
    m_lastStall.reset();
    for (;;) {
        if (auto spent = RefuseSpentBudget(path, objectName))
            return *spent;
        // A new temporary file on each pass, in the local file's directory ("." for a bare file
        // name), so CommitReplacing can put it in place there.
        auto part = platform::TempFile::Create(localPath.parent_path().empty() ? "." : localPath.parent_path(), "part");
        if (!part)
            return Fail(FailureKind::Temporary,
                        FormatText("Error Downloading %s. Failed to open the file to download into, Error:%s\n", path,
                                   part.Error().text.c_str()),
                        net::HttpWriteFailed, net::HttpDownload::ErrorText(net::HttpWriteFailed));
        platform::Result<void> written;
        // Each piece is written before progress is reported, and the size passed on is the file's
        // size after that write; returning false stops taking the body.
        const net::HttpBodySink sink = [&](std::string_view piece) {
            written = part.Value().Write(piece);
            if (written && progress != nullptr)
                (*progress)(static_cast<std::uint64_t>(part.Value().Size()), m_session->AnnouncedLength(),
                            m_szServerName, objectName);
            return written.Ok();
        };
        // Built on each pass, so the request after an answered prompt carries the new login.
        const net::HttpLogins logins{m_serverLogin ? &*m_serverLogin : nullptr, m_proxyLogin ? &*m_proxyLogin : nullptr};
        auto response = TimedGet(objectName, sink, logins);
        // A write failure is reported before the request's own result, so its text names the
        // write.
        if (!written)
            return writeFailed(written.Error());
        if (!response)
            return Fail(response.Error().kind,
                        FormatText("Error downloading %s. Failed in call to SendRequest, Error:%s\n", path,
                                   m_session->LastErrorText().c_str()),
                        m_session->LastErrorCode(), m_session->LastErrorText());
        const net::HttpResponse& answer = response.Value();
        if (AsksForCredentials(answer.status) && AskCredentials(answer.status, objectPath))
            continue;  // the answer's body goes with its temporary file
        if (auto refused = RefuseAnswer(path, answer))
            return *refused;
        // Reached only after RefuseAnswer accepts the answer; every earlier return leaves the
        // local path as it was.
        if (auto committed = part.Value().CommitReplacing(localPath); !committed)
            return writeFailed(committed.Error());
        return answer.bodyBytes;
    }
}

}  // namespace update
