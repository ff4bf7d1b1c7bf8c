// The update HTTP client against a real http.server and a scripted peer: only a complete 200
// or 206 answer with a body replaces the local file; every other answer, a closed port and a
// server that never answers fail, leave the file as it was and write the admin log's line
// with libcurl's code. A server asking for a login gets the one the credential prompt gives;
// without a prompt, or when it is cancelled, the download fails. A time budget bounds the
// downloads that follow in all, without the prompt's time; a download that timed out names
// what did not answer (the proxy, where it was the proxy); one that trickles or stalls below
// the minimum rate is cut, one that moves is not.
#include "update/CInternet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "peers/FullListener.h"
#include "peers/HttpServer.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ProxyEnvironment.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

namespace {

// A text as the log writer writes it inside one entry: line breaks spelled out as "\\n", but
// for the one that ends the entry.
std::string EscapedLineBreaks(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string escaped;
    for (const char c : text)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

using testsupport::HttpServer;
using testsupport::ScriptedPeer;
using update::CInternet;

constexpr const char* kOld = "old content";

std::string ReadText(const std::filesystem::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Bounds a busy machine does not reach while the server answers.
net::HttpDownloadOptions GenerousTimeouts()
{
    net::HttpDownloadOptions options;
    options.connectTimeout = testsupport::kGenerousWait;
    options.totalTimeout = testsupport::kGenerousWait;
    return options;
}

// Bounds for a server that never answers, which only the bound ends.
net::HttpDownloadOptions ShortTimeouts()
{
    net::HttpDownloadOptions options;
    options.connectTimeout = std::chrono::seconds(2);
    options.totalTimeout = std::chrono::seconds(2);
    return options;
}

// A local file with old content and a client connected to `server`, logging into `log`.
struct Download {
    explicit Download(const std::string& server, const CLogging* log = nullptr,
                      const net::HttpDownloadOptions& options = GenerousTimeouts())
        : internet(options, log)
    {
        std::ofstream(local, std::ios::binary) << kOld;
        EXPECT_TRUE(internet.Open());
        EXPECT_TRUE(internet.ConnectToServer(server));
    }
    testsupport::TempDir folder;
    std::filesystem::path local = folder.Path() / "file.bin";
    CInternet internet;
};

int FilesIn(const std::filesystem::path& folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

std::string Origin(int port) { return "http://127.0.0.1:" + std::to_string(port); }

TEST(CInternet, DownloadsWholeFileAndReportsProgress)
{
    HttpServer server;
    const std::string body(12000, 'x');
    server.Put("pkg.zip", body);
    Download download(Origin(server.Port()));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    const update::DownloadProgress progress = [&](std::uint64_t soFar, std::uint64_t total, const std::string& host,
                                                  const std::string& object) {
        calls.emplace_back(soFar, total);
        EXPECT_EQ(host, Origin(server.Port()));
        EXPECT_EQ(object, "/pkg.zip");
    };
    auto result = download.internet.DownloadFile("pkg.zip", download.local, &progress);
    ASSERT_TRUE(result) << result.Error().text;
    EXPECT_EQ(result.Value(), body.size());
    EXPECT_EQ(ReadText(download.local), body);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{body.size()}, std::uint64_t{body.size()}));
    EXPECT_EQ(FilesIn(download.folder.Path()), 1) << "no partial file left";
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/pkg.zip"});
}

// Answers that the real server cannot be made to give, played by the scripted peer.
struct ScriptedCase {
    const char* label;
    std::string reply;
    bool ok;
};

class ScriptedAnswers : public testing::TestWithParam<ScriptedCase> {};

TEST_P(ScriptedAnswers, OnlyCompleteBodiesReplaceTheFile)
{
    ScriptedPeer peer({ScriptedPeer::ReadLine(), ScriptedPeer::Send(GetParam().reply), ScriptedPeer::Close()});
    Download download(Origin(peer.Port()));
    auto result = download.internet.DownloadFile("/x", download.local);
    EXPECT_EQ(result.Ok(), GetParam().ok) << (result ? "" : result.Error().text);
    EXPECT_EQ(ReadText(download.local), GetParam().ok ? "hello" : kOld);
    EXPECT_EQ(download.internet.m_strLastError.empty(), GetParam().ok);
    EXPECT_EQ(FilesIn(download.folder.Path()), 1) << "no partial file left";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ScriptedAnswers,
    testing::Values(
        ScriptedCase{"WithoutLength", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello", true},
        ScriptedCase{"PartialContent", "HTTP/1.1 206 Partial Content\r\nContent-Length: 5\r\n\r\nhello", true},
        ScriptedCase{"ShortBody", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello", false},
        ScriptedCase{"EmptyBody", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false},
        ScriptedCase{"ProxyAuthentication",
                     "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 5\r\n\r\nhello", false}),
    testsupport::ByLabel());

struct StatusCase {
    const char* label;
    std::string path;
};

class FailedDownloads : public testing::TestWithParam<StatusCase> {};

TEST_P(FailedDownloads, LeaveTheFileAlone)
{
    HttpServer server;
    Download download(Origin(server.Port()), nullptr, ShortTimeouts());
    auto result = download.internet.DownloadFile(GetParam().path, download.local);
    ASSERT_FALSE(result);
    EXPECT_NE(result.Error().text.find(GetParam().path), std::string::npos) << result.Error().text;
    EXPECT_EQ(download.internet.m_strLastError, result.Error().text + "\n");
    EXPECT_EQ(ReadText(download.local), kOld);
    EXPECT_EQ(FilesIn(download.folder.Path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailedDownloads,
                         testing::Values(StatusCase{"NotFound", "/missing.zip"},
                                         StatusCase{"Unauthorized", "/status/401"},
                                         StatusCase{"ServerError", "/status/500"},
                                         StatusCase{"NeverAnswers", "/hang"}),
                         testsupport::ByLabel());

// Where the transfer fails decides the admin log's line; the code and text are libcurl's.
struct LoggedCase {
    const char* label;
    std::string objectPath;
    std::string localName;  // below the test folder
    std::string line;       // the start of the logged text
    std::string code;       // its " error code: %d\nMessage: " part
};

class LoggedFailures : public testing::TestWithParam<LoggedCase> {};

TEST_P(LoggedFailures, WriteTheAdminLogLine)
{
    const LoggedCase& c = GetParam();
    HttpServer server;
    server.Put("pkg.zip", "hello");
    CapturedLog log;
    Download download(c.objectPath == "/x.zip" ? Origin(testsupport::ClosedTcpPort()) : Origin(server.Port()), &log.Log());
    auto result = download.internet.DownloadFile(c.objectPath, download.folder.Path() / c.localName);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error().text.rfind(c.line, 0), 0u) << result.Error().text;
    const std::string text = log.AllText();
    const size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos) << text;
    // The log writer spells the entry's line breaks out as "\n".
    EXPECT_NE(text.find(EscapedLineBreaks("\n" + c.code), at), std::string::npos) << text;
    EXPECT_EQ(ReadText(download.local), kOld);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LoggedFailures,
    testing::Values(
        LoggedCase{"NotFound", "missing.zip", "file.bin",
                   "Error downloading missing.zip. Failed to retrieve a HTTP OK or partial content status, Error: 404 ",
                   " error code: 22\nMessage: HTTP response code said error\n"},
        LoggedCase{"ClosedPort", "/x.zip", "file.bin", "Error downloading /x.zip. Failed in call to SendRequest, Error:",
                   " error code: 7\nMessage: "},
        LoggedCase{"LocalFolderMissing", "/pkg.zip", "no/such/folder/file.bin",
                   "Error Downloading /pkg.zip. Failed to open the file to download into, Error:",
                   " error code: 23\nMessage: Failed writing received data to disk/application\n"}),
    testsupport::ByLabel());

// A server that wants a Basic login for "/basic/updater/s3cret/pkg.zip".
struct LoginServer {
    LoginServer() { server.Put("pkg.zip", "hello"); }
    HttpServer server;
    const std::string object = "basic/updater/s3cret/pkg.zip";
    CapturedLog log;
};

TEST(CInternetCredentials, PromptIsAskedAgainUntilTheLoginFitsAndKeptForTheConnection)
{
    LoginServer login;
    Download download(Origin(login.server.Port()), &login.log.Log());
    std::vector<update::CredentialRequest> asked;
    download.internet.SetCredentialPrompt([&](const update::CredentialRequest& request) {
        asked.push_back(request);
        return std::optional<net::HttpCredentials>({"updater", asked.size() == 1 ? "wrong" : "s3cret"});
    });
    auto result = download.internet.DownloadFile(login.object, download.local);
    ASSERT_TRUE(result) << result.Error().text;
    EXPECT_EQ(ReadText(download.local), "hello");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].server, Origin(login.server.Port()));
    EXPECT_EQ(asked[0].objectPath, login.object);
    EXPECT_FALSE(asked[0].proxy);
    EXPECT_EQ(FilesIn(download.folder.Path()), 1) << "the 401 bodies are gone";

    ASSERT_TRUE(download.internet.DownloadFile(login.object, download.folder.Path() / "again.bin"));
    EXPECT_EQ(asked.size(), 2u) << "the login of the connection is sent again";
    ASSERT_TRUE(download.internet.ConnectToServer(Origin(login.server.Port())));
    ASSERT_TRUE(download.internet.DownloadFile(login.object, download.folder.Path() / "third.bin"));
    EXPECT_EQ(asked.size(), 3u) << "a new connection asks again";
    EXPECT_EQ(login.log.AllText().find("s3cret"), std::string::npos);
}

struct NoLoginCase {
    const char* label;
    bool prompt;  // a prompt that cancels, or none (a run without a console)
    std::string reason;
};

class WithoutLogin : public testing::TestWithParam<NoLoginCase> {};

TEST_P(WithoutLogin, DownloadFailsAndIsLogged)
{
    LoginServer login;
    Download download(Origin(login.server.Port()), &login.log.Log());
    int asked = 0;
    if (GetParam().prompt)
        download.internet.SetCredentialPrompt([&](const update::CredentialRequest&) {
            ++asked;
            return std::optional<net::HttpCredentials>();
        });
    auto result = download.internet.DownloadFile(login.object, download.local);
    ASSERT_FALSE(result);
    EXPECT_EQ(asked, GetParam().prompt ? 1 : 0);
    EXPECT_EQ(ReadText(download.local), kOld);
    EXPECT_EQ(FilesIn(download.folder.Path()), 1);
    const std::string line = "Error downloading " + login.object +
                             ". Failed to retrieve a HTTP OK or partial content status, Error: 401 Unauthorized " +
                             GetParam().reason + "\\n error code: 22\\n";
    EXPECT_NE(login.log.AllText().find(line), std::string::npos) << login.log.AllText();
    EXPECT_EQ(login.server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WithoutLogin,
    testing::Values(NoLoginCase{"Cancelled", true, "(no user name and password given)"},
                    NoLoginCase{"Batch", false, "(no user name and password can be asked in this run)"}),
    testsupport::ByLabel());

TEST(CInternet, HttpsChecksTheCertificate)
{
    const auto& authority = testsupport::TestCertificateAuthority::Shared();
    testsupport::TrustScope trust(authority.CaFile());
    HttpServer trusted(&authority.Localhost());
    HttpServer selfSigned(&authority.SelfSigned());
    trusted.Put("pkg.zip", "hello");
    selfSigned.Put("pkg.zip", "hello");
    Download good(trusted.Url(""));
    auto fetched = good.internet.DownloadFile("/pkg.zip", good.local);
    ASSERT_TRUE(fetched) << fetched.Error().text;
    EXPECT_EQ(ReadText(good.local), "hello");
    Download bad(selfSigned.Url(""));
    EXPECT_FALSE(bad.internet.DownloadFile("/pkg.zip", bad.local));
    EXPECT_EQ(ReadText(bad.local), kOld);
    EXPECT_TRUE(selfSigned.Requests().empty());
}

TEST(CInternet, ClosedPortFails)
{
    Download download(Origin(testsupport::ClosedTcpPort()));
    auto result = download.internet.DownloadFile("/x.zip", download.local);
    EXPECT_FALSE(result);
    EXPECT_EQ(ReadText(download.local), kOld);
    EXPECT_FALSE(download.internet.LastStall()) << "a refusal is no time-out";
}

TEST(CInternet, RefusesWithoutConnectionOrPaths)
{
    testsupport::TempDir folder;
    CInternet internet;
    EXPECT_FALSE(internet.DownloadFile("/x", folder.Path() / "x"));
    EXPECT_FALSE(internet.ConnectToServer("http://127.0.0.1:1")) << "no session yet";
    ASSERT_TRUE(internet.Open());
    EXPECT_FALSE(internet.ConnectToServer("ftp://127.0.0.1")) << "only http and https";
    EXPECT_FALSE(internet.ConnectToServer("http://127.0.0.1/path")) << "object paths come with each download";
    ASSERT_TRUE(internet.ConnectToServer("http://127.0.0.1:1"));
    EXPECT_FALSE(internet.DownloadFile("", folder.Path() / "x"));
    EXPECT_FALSE(internet.DownloadFile("/x", ""));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x"));
}

// --- time-outs: what did not answer ---

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kConnectBound = 1s;
constexpr std::chrono::milliseconds kBudget = 2s;

// What a stalled download meets: a peer that takes connections and never answers (as server,
// TLS server or proxy), a server whose body stops, one that never takes the connection, and a
// closed port that only a proxy can be asked for.
struct StallPeers {
    StallPeers() { http.Put("pkg.bin", std::string(5000, 'x')); }
    ScriptedPeer silent{{ScriptedPeer::Hang()}};
    HttpServer http;
    testsupport::FullListener full;
    int closed = testsupport::ClosedTcpPort();
};

enum class Target { Silent, SilentTls, Closed, ClosedTls, StallingBody, Unaccepting };

struct StallCase {
    const char* label;
    Target target;
    const char* object;
    const char* proxyVariable;  // the silent peer is the proxy for this scheme; nullptr: none
    net::HttpStage stage;
    std::string expected;  // the start of LastStall's text; {server}, {proxy}, {port} stand for theirs
};

class Stalls : public testing::TestWithParam<StallCase> {};

TEST_P(Stalls, NameWhatDidNotAnswer)
{
    const StallCase& c = GetParam();
    StallPeers peers;
    const std::map<Target, std::pair<const char*, int>> targets = {
        {Target::Silent, {"http", peers.silent.Port()}},     {Target::SilentTls, {"https", peers.silent.Port()}},
        {Target::Closed, {"http", peers.closed}},            {Target::ClosedTls, {"https", peers.closed}},
        {Target::StallingBody, {"http", peers.http.Port()}}, {Target::Unaccepting, {"http", peers.full.Port()}}};
    const auto [scheme, port] = targets.at(c.target);
    const std::string server = std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    const std::string proxy = "127.0.0.1:" + std::to_string(peers.silent.Port());
    const testsupport::ProxyEnvironment environment(c.proxyVariable, "http://" + proxy);
    net::HttpDownloadOptions options = GenerousTimeouts();
    options.connectTimeout = kConnectBound;
    Download download(server, nullptr, options);
    download.internet.SetTimeBudget(kBudget, kBudget);

    auto result = download.internet.DownloadFile(c.object, download.local);
    ASSERT_FALSE(result);
    EXPECT_EQ(ReadText(download.local), kOld);
    const auto& stall = download.internet.LastStall();
    ASSERT_TRUE(stall) << result.Error().text;
    EXPECT_EQ(stall->stage, c.stage) << net::ToString(stall->stage);
    std::string expected = c.expected;
    for (const auto& [name, value] : {std::pair{"{server}", server}, std::pair{"{proxy}", proxy},
                                      std::pair{"{port}", std::to_string(port)}})
        if (const size_t at = expected.find(name); at != std::string::npos)
            expected.replace(at, std::string(name).size(), value);
    EXPECT_EQ(stall->text.substr(0, expected.size()), expected) << stall->text;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Stalls,
    testing::Values(
        StallCase{"NoConnection", Target::Unaccepting, "/x", nullptr, net::HttpStage::Connect,
                  "no connection to {server} within 1 s (Failed to connect to 127.0.0.1 port {port} "},
        StallCase{"ProxyConnect", Target::ClosedTls, "/x", "https_proxy", net::HttpStage::ProxyTunnel,
                  "the proxy {proxy} did not answer CONNECT for {server} within 1 s"},
        StallCase{"TlsHandshake", Target::SilentTls, "/x", nullptr, net::HttpStage::TlsHandshake,
                  "{server} did not finish the TLS handshake within 1 s"},
        StallCase{"Answer", Target::Silent, "/x", nullptr, net::HttpStage::Answer,
                  "{server} did not answer the request for /x within 2 s"},
        StallCase{"AnswerThroughAProxy", Target::Closed, "/x", "http_proxy", net::HttpStage::Answer,
                  "{server} through the proxy {proxy} did not answer the request for /x within 2 s"},
        StallCase{"Body", Target::StallingBody, "/stall/100/pkg.bin", nullptr, net::HttpStage::Body,
                  "{server} did not send the whole of /stall/100/pkg.bin within 2 s"}),
    testsupport::ByLabel());

// The budget covers the downloads that follow in all: a server that never answers uses it up,
// and the next download sends no request at all. Cleared, it bounds nothing more.
TEST(CInternetBudget, IsSharedByTheDownloadsThatFollow)
{
    HttpServer server;
    server.Put("pkg.zip", "hello");
    const testsupport::ProxyEnvironment noProxy;
    Download download(Origin(server.Port()));
    download.internet.SetTimeBudget(kBudget, kBudget);
    EXPECT_FALSE(download.internet.DownloadFile("/hang", download.local));
    EXPECT_EQ(download.internet.TimeBudgetLeft(), 0ms);

    auto spent = download.internet.DownloadFile("/pkg.zip", download.local);
    ASSERT_FALSE(spent);
    ASSERT_TRUE(download.internet.LastStall());
    EXPECT_EQ(download.internet.LastStall()->text,
              Origin(server.Port()) + " did not answer the request for /pkg.zip within 2 s");
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/hang"});
    EXPECT_EQ(ReadText(download.local), kOld);

    download.internet.ClearTimeBudget();
    ASSERT_TRUE(download.internet.DownloadFile("/pkg.zip", download.local));
    EXPECT_FALSE(download.internet.LastStall());
    EXPECT_EQ(ReadText(download.local), "hello");
}

// An admin who takes longer to type the login than the whole budget still gets the download:
// the prompt's time is not charged.
TEST(CInternetBudget, TimeInTheCredentialPromptIsNotCounted)
{
    LoginServer login;
    const testsupport::ProxyEnvironment noProxy;
    Download download(Origin(login.server.Port()), &login.log.Log());
    constexpr std::chrono::milliseconds kTyping = 6s;
    download.internet.SetTimeBudget(5s, 5s);
    download.internet.SetCredentialPrompt([&](const update::CredentialRequest&) {
        std::this_thread::sleep_for(kTyping);
        return std::optional<net::HttpCredentials>({"updater", "s3cret"});
    });
    auto result = download.internet.DownloadFile(login.object, download.local);
    ASSERT_TRUE(result) << result.Error().text;
    EXPECT_EQ(ReadText(download.local), "hello");
    EXPECT_GE(download.internet.TimeInPrompts(), kTyping);
    EXPECT_GT(download.internet.TimeBudgetLeft(), 0ms);
}

// --- the minimum rate: below it over the last window (here 1000 bytes a second over 2 s) a
// download ends; one that moves may take longer than the window ---

struct PaceCase {
    const char* label;
    std::string object;
    bool ok;
};

class Pace : public testing::TestWithParam<PaceCase> {};

TEST_P(Pace, CutsWhatFallsBelowTheMinimumRate)
{
    HttpServer server;
    const std::string body(120000, 'p');
    server.Put("pkg.bin", body);
    const testsupport::ProxyEnvironment noProxy;
    Download download(Origin(server.Port()));
    download.internet.SetMinimumRate(net::HttpMinimumRate{1000, 2s});
    auto result = download.internet.DownloadFile(GetParam().object, download.local);
    EXPECT_EQ(result.Ok(), GetParam().ok) << (result ? "" : result.Error().text);
    EXPECT_EQ(ReadText(download.local), GetParam().ok ? body : kOld);
    EXPECT_FALSE(download.internet.LastStall()) << "no time-out ended it";
    if (!GetParam().ok) {
        EXPECT_NE(result.Error().text.find("fewer than 1000 bytes a second came over the last 2 s"), std::string::npos)
            << result.Error().text;
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, Pace,
                         testing::Values(PaceCase{"Moving", "/trickle/4000/100/pkg.bin", true},
                                         PaceCase{"Trickling", "/trickle/10/100/pkg.bin", false},
                                         PaceCase{"Stalling", "/stall/1000/pkg.bin", false}),
                         testsupport::ByLabel());

}  // namespace
