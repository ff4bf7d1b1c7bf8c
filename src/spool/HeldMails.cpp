#include "spool/HeldMails.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "platform/DurableFile.h"

namespace {

const char* const kHeldExtensions[] = {".mail", ".send"};
constexpr int kAsideAttempts = 1000;

}  // namespace

std::vector<std::string> HeldMailIds(const std::string& folder)
{
    std::set<std::string> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path name = it->path().filename();
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || name.stem().empty())
            continue;
        for (const char* extension : kHeldExtensions)
            if (name.extension() == extension)
                ids.insert(name.stem().string());
    }
    return {ids.begin(), ids.end()};
}

platform::Result<void> MoveHeldMailAside(const std::string& folder, const std::string& id)
{
    bool moved = false;
    for (const char* extension : kHeldExtensions) {
        const std::filesystem::path path = folder + id + extension;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        auto renamed = platform::RenameToFirstFreeName(
            path, [&](int n) { return id + "_" + std::to_string(n + 1) + extension; }, kAsideAttempts);
        if (!renamed)
            return renamed.Error();
        moved = true;
    }
    return moved ? platform::SyncDirectory(folder) : platform::Result<void>();
}
