// The update HTTP client against a real http.server and a scripted peer: only a complete 200
// or 206 answer with a body replaces the local file; every other answer, a closed port and a
// server that never answers fail, leave the file as it was and write the admin log's line
// with libcurl's code. A server asking for a login gets the one the credential prompt gives;
// without a prompt, or when it is cancelled, the download fails.
#include "update/CInternet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peers/HttpServer.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"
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

}  // namespace
