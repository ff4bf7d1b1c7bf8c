// The update HTTP client against a real http.server and a scripted peer: only a complete 200
// or 206 answer with a body replaces the local file; every other answer, a closed port and a
// server that never answers fail and leave the file as it was.
#include "update/CInternet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peers/HttpServer.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace {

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

net::HttpDownloadOptions ShortTimeouts()
{
    net::HttpDownloadOptions options;
    options.connectTimeout = std::chrono::seconds(2);
    options.totalTimeout = std::chrono::seconds(2);
    return options;
}

// A local file with old content and a client connected to `server`.
struct Download {
    explicit Download(const std::string& server) : internet(ShortTimeouts())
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
    Download download(Origin(server.Port()));
    auto result = download.internet.DownloadFile(GetParam().path, download.local);
    ASSERT_FALSE(result);
    EXPECT_NE(result.Error().text.find(GetParam().path), std::string::npos) << result.Error().text;
    EXPECT_EQ(download.internet.m_strLastError, result.Error().text);
    EXPECT_EQ(ReadText(download.local), kOld);
    EXPECT_EQ(FilesIn(download.folder.Path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailedDownloads,
                         testing::Values(StatusCase{"NotFound", "/missing.zip"},
                                         StatusCase{"Unauthorized", "/status/401"},
                                         StatusCase{"ServerError", "/status/500"},
                                         StatusCase{"NeverAnswers", "/hang"}),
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
    int port = 0;
    {
        ScriptedPeer peer({ScriptedPeer::Close()});
        port = peer.Port();
    }
    Download download(Origin(port));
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
