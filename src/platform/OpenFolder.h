// OpenFolder: an open descriptor of one folder together with its path. Files created, renamed
// and synced through it stay in that very folder, whatever happens to the path meanwhile, and
// a child folder can be opened from it without following a symbolic link, so a link planted
// in a folder the program writes into cannot redirect the writes. The path is only used for
// messages and for the paths handed back. Move-only; one thread at a time. Failures are values
// (Temporary, "call(path): reason").
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace platform {

class OpenFolder {
public:
    // Opens the folder at `path`; symbolic links on the way are followed (a configured folder
    // may itself be a link).
    [[nodiscard]] static Result<OpenFolder> Open(const std::filesystem::path& path);

    // Opens the child folder `name` (one path component) without following a symbolic link at
    // that name; when it is missing and `create` is set it is made with `mode` first.
    [[nodiscard]] Result<OpenFolder> OpenChildNoFollow(std::string_view name, bool create, mode_t mode) const;

    // A second descriptor of the same folder, for an owner that outlives this object.
    [[nodiscard]] Result<UniqueFd> Duplicate() const;
    // fsync on the folder, so entries created, renamed or removed in it are durable.
    [[nodiscard]] Result<void> Sync() const;

    int Fd() const { return m_fd.Get(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    OpenFolder(UniqueFd fd, std::filesystem::path path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    UniqueFd m_fd;
    std::filesystem::path m_path;
};

}  // namespace platform
