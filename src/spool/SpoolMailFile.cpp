#include "spool/SpoolMailFile.h"

#include <filesystem>

platform::Result<SpoolMailFile> SpoolMailFile::Create(const AccountSpool& spool, const std::string& id)
{
    auto file = platform::TempFile::Create(spool.Folder(), id, spool.Io());
    if (!file)
        return file.Error();
    return SpoolMailFile(std::move(file).Value(), std::filesystem::path(spool.MailPath(id)).filename().string());
}

platform::Result<void> SpoolMailFile::Append(std::string_view bytes)
{
    if (m_failed)
        return platform::TemporaryFailure("write(" + m_file.Path().string() + "): an earlier write failed");
    auto written = m_file.Write(bytes);
    if (!written)
        m_failed = true;
    return written;
}

platform::Result<std::string> SpoolMailFile::Commit()
{
    if (m_failed)
        return platform::TemporaryFailure("write(" + m_file.Path().string() + "): an earlier write failed");
    const auto start = std::chrono::steady_clock::now();
    // One candidate name only: the ID is the mail's name for the delivery run and the
    // statistics row, so a taken name is a failure the caller handles, never a second name.
    auto committed = m_file.CommitNoReplace([this](int) { return m_name; }, 1);
    m_commitTime = std::chrono::steady_clock::now() - start;
    if (!committed)
        return committed.Error();
    return committed.Value().string();
}
