// CInternet: the HTTP client of the update feature over the program's one libcurl client
// (net::HttpDownload). Open makes a session, ConnectToServer picks the update server (a base
// address "http[s]://host[:port]"; https checks the certificate and host name), DownloadFile
// fetches one object of that server into a local file.
//
// A download is complete or it is nothing: the body goes to a temporary file beside the local
// file, which is renamed into place (replacing it) only when the status was 200 or 206, the
// body was not empty and as long as announced. Any other status (401 and 407 included: there
// are no credentials to offer), a time-out, a refused connection or a short body is a Failure
// and leaves the local path as it was. Failures are values with a text that names the object;
// the text of the last one is kept in m_strLastError. Nothing is logged here: the caller
// decides. Not copyable; one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "net/HttpDownload.h"
#include "platform/Result.h"

namespace update {

// Called after every piece written: bytes so far, announced length (0 when none), the server
// and the object path as passed to DownloadFile.
using DownloadProgress = std::function<void(std::uint64_t soFar, std::uint64_t total, const std::string& server,
                                            const std::string& objectPath)>;

class CInternet {
public:
    explicit CInternet(net::HttpDownloadOptions options = {}) : m_options(options) {}
    CInternet(const CInternet&) = delete;
    CInternet& operator=(const CInternet&) = delete;
    virtual ~CInternet() = default;

    // Drops any connection and session and makes a new session; false when no client can be made.
    bool Open();
    // Needs an open session. `server` is "http://host[:port]" or "https://host[:port]".
    bool ConnectToServer(const std::string& server);
    // Drops the connection and the session.
    void Close();
    bool IsConnected() const { return m_session != nullptr && !m_szServerName.empty(); }
    const std::string& ServerName() const { return m_szServerName; }

    // GET of `objectPath` ('/' put in front when missing) into `localPath`; the number of bytes.
    [[nodiscard]] platform::Result<std::uint64_t> DownloadFile(const std::string& objectPath,
                                                               const std::filesystem::path& localPath,
                                                               const DownloadProgress* progress = nullptr);

    std::string m_strLastError;

private:
    platform::Result<std::uint64_t> Fetch(const std::string& objectName, const std::filesystem::path& localPath,
                                          const DownloadProgress* progress);
    platform::Failure Fail(platform::Failure failure);

    net::HttpDownloadOptions m_options;
    std::unique_ptr<net::HttpDownload> m_session;
    std::string m_szServerName;
};

}  // namespace update
