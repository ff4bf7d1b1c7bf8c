/*
 * Spools one received mail: Create opens a temporary file in the folder, Append writes its bytes,
 * and Commit gives it the final name ID.mail without replacing any existing file. One failed write
 * fails every later Append and Commit. RemoveUnfinishedMailFiles deletes leftover temporary files.
 */
#include "receive/SpoolMailFile.h"

#include <system_error>

platform::Result<SpoolMailFile> SpoolMailFile::Create(const std::string& folder, const std::string& id)
{
    auto file = platform::TempFile::Create(folder, id);
    if (!file)
        return file.Error();
    return SpoolMailFile(std::move(file).Value(), id);
}

platform::Result<void> SpoolMailFile::Append(std::string_view bytes)
{
    // After one failed write, every later Append fails without writing.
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
    const std::string name = m_id + ".mail";
    auto committed = m_file.CommitNoReplace([&name](int) { return name; }, 1);
    // The commit's duration is recorded whether or not it succeeded.
    m_commitTime = std::chrono::steady_clock::now() - start;
    if (!committed)
        return committed.Error();
    return committed.Value().string();
}

std::vector<std::string> RemoveUnfinishedMailFiles(const std::string& folder)
{
    std::vector<std::string> removed;
    std::error_code error;
    // An error opening or advancing the directory ends the loop, and the names removed so far are
    // still returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code entryError;
        // Only regular files with temporary names are removed; an entry whose check or removal
        // fails is skipped silently.
        if (platform::IsTempFileName(name) && it->is_regular_file(entryError) &&
            std::filesystem::remove(it->path(), entryError))
            removed.push_back(name);
    }
    return removed;
}
