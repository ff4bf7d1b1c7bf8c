#include "spool/SpoolMailFile.h"

#include <filesystem>
#include <system_error>

#include "spool/RefusedForNow.h"

platform::Result<SpoolMailFile> SpoolMailFile::Create(const AccountSpool& spool, const std::string& id)
{
    // Hinted with the ID: a commit cut between its link and unlink leaves this name on the
    // mail's file, and the spool's repair knows it by the ID.
    auto file = platform::TempFile::Create(spool.Folder(), id, spool.Io());
    if (!file)
        return file.Error();
    return SpoolMailFile(std::move(file).Value(), spool.MailPath(id), spool.Io());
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
    // A ".refused" record without its queued mail is stale (a run ended between the mail's
    // departure and the record's removal): it never counts for this new mail. The commit's
    // folder flush makes the removal durable with the new name.
    if (std::error_code error; !std::filesystem::exists(std::filesystem::symlink_status(m_path, error)))
        if (auto forgotten = ForgetRefusedForNow(m_path, *m_io); !forgotten)
            return forgotten.Error();
    // One candidate name only: the ID is the mail's name for the delivery run and the
    // statistics row, so a taken name is a failure the caller handles, never a second name.
    const std::string name = std::filesystem::path(m_path).filename().string();
    auto committed = m_file.CommitNoReplace([&name](int) { return name; }, 1);
    m_commitTime = std::chrono::steady_clock::now() - start;
    if (!committed)
        return committed.Error();
    return committed.Value().string();
}
