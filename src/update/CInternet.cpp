#include "update/CInternet.h"

#include <new>
#include <stdexcept>

#include "platform/TempFile.h"

namespace update {

namespace {

bool IsServerAddress(const std::string& server)
{
    const bool scheme = server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0;
    const size_t host = server.find("://") + 3;
    // Only the scheme, host and port: object paths come from DownloadFile.
    return scheme && server.size() > host && server.find('/', host) == std::string::npos;
}

}  // namespace

bool CInternet::Open()
{
    Close();
    try {
        m_session = std::make_unique<net::HttpDownload>(m_options);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

bool CInternet::ConnectToServer(const std::string& server)
{
    m_szServerName.clear();
    if (m_session == nullptr)
        return false;
    if (!IsServerAddress(server)) {
        m_strLastError = "Failed to connect to updates server, Error:not an http or https address: " + server;
        return false;
    }
    m_szServerName = server;
    return true;
}

void CInternet::Close()
{
    m_session.reset();
    m_szServerName.clear();
}

platform::Failure CInternet::Fail(platform::Failure failure)
{
    m_strLastError = failure.text;
    return failure;
}

platform::Result<std::uint64_t> CInternet::DownloadFile(const std::string& objectPath,
                                                        const std::filesystem::path& localPath,
                                                        const DownloadProgress* progress)
{
    if (!IsConnected())
        return Fail(platform::PermanentFailure("Error downloading " + objectPath + ": not connected to a server"));
    if (objectPath.empty() || localPath.empty())
        return Fail(platform::PermanentFailure("Error downloading: no object path or local path"));
    const std::string objectName = objectPath.front() == '/' ? objectPath : "/" + objectPath;
    return Fetch(objectName, localPath, progress);
}

platform::Result<std::uint64_t> CInternet::Fetch(const std::string& objectName, const std::filesystem::path& localPath,
                                                 const DownloadProgress* progress)
{
    const std::string what = "Error downloading " + m_szServerName + objectName + ". ";
    auto part = platform::TempFile::Create(localPath.parent_path().empty() ? "." : localPath.parent_path(), "part");
    if (!part)
        return Fail(platform::TemporaryFailure(what + "Failed to open the file to download into: " + part.Error().text));
    platform::Result<void> written;
    const net::HttpBodySink sink = [&](std::string_view piece) {
        written = part.Value().Write(piece);
        if (written && progress != nullptr)
            (*progress)(static_cast<std::uint64_t>(part.Value().Size()), m_session->AnnouncedLength(), m_szServerName,
                        objectName);
        return written.Ok();
    };
    auto response = m_session->Get(m_szServerName + objectName, sink);
    if (!written)
        return Fail(platform::TemporaryFailure(what + "Writing the download file failed: " + written.Error().text));
    if (!response)
        return Fail(platform::Failure{response.Error().kind, what + response.Error().text});
    const net::HttpResponse& answer = response.Value();
    if (answer.status != 200 && answer.status != 206)
        return Fail(platform::PermanentFailure(what + "Failed to retrieve a HTTP OK or partial content status: " +
                                               std::to_string(answer.status) + " " + answer.statusText));
    const std::uint64_t announced = m_session->AnnouncedLength();
    if (answer.bodyBytes == 0)
        return Fail(platform::PermanentFailure(what + "The server sent an empty body"));
    if (announced != 0 && answer.bodyBytes != announced)
        return Fail(platform::TemporaryFailure(what + "The body has " + std::to_string(answer.bodyBytes) +
                                               " bytes of " + std::to_string(announced) + " announced"));
    if (auto committed = part.Value().CommitReplacing(localPath); !committed)
        return Fail(platform::TemporaryFailure(what + committed.Error().text));
    return answer.bodyBytes;
}

}  // namespace update
