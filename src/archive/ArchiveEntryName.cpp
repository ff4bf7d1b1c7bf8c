/*
 * Builds archive entry names from file paths and checks names read from an archive component by
 * component. It also derives numbered alternatives for names that are already taken.
 */
#include "archive/ArchiveEntryName.h"

#include "platform/PathComponent.h"

namespace kvArchive {

platform::Result<std::string> EntryNameForPath(const std::filesystem::path& path)
{
    if (path.empty())
        return platform::PermanentFailure("an empty path cannot become an archive entry");
    // absolute() resolves a relative path against the current directory, and lexically_normal
    // removes "." and resolves "a/..", so "/var/./log/../x" becomes "/var/x".
    const std::filesystem::path full = std::filesystem::absolute(path).lexically_normal();
    for (const auto& component : full)
        if (component == "..")
            return platform::PermanentFailure("the path " + path.string() + " climbs with \"..\"");
    std::string name = full.relative_path().generic_string();
    // "/" gives an empty name, and "/var/log/" keeps its trailing '/', so neither names a file.
    if (name.empty() || name.back() == '/')
        return platform::PermanentFailure("the path " + path.string() + " names no file");
    return name;
}

platform::Result<void> CheckEntryName(std::string_view name)
{
    if (name.empty())
        return platform::PermanentFailure("the entry name is empty");
    if (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':'))
        return platform::PermanentFailure("the entry name " + std::string(name) + " is absolute");
    std::string_view rest = name;
    if (rest.back() == '/')
        rest.remove_suffix(1);
    while (true) {
        // Both '/' and '\' separate components, so "a\..\b" is checked as "a", "..", "b".
        const size_t end = rest.find_first_of("/\\");
        const auto checked = platform::CheckPathComponent(rest.substr(0, end));
        if (!checked)
            return platform::PermanentFailure("the entry name " + std::string(name) + " is refused: " +
                                              checked.Error().text);
        if (end == std::string_view::npos)
            return {};
        rest.remove_prefix(end + 1);
    }
}

std::string NumberedEntryName(std::string_view name, int n)
{
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    // A dot in a folder name or at the start of the last component is no extension: "a.d/x" gives
    // "a.d/x_2" and "a/.log" gives "a/.log_2".
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot <= start)
        dot = name.size();
    return std::string(name.substr(0, dot)) + "_" + std::to_string(n) + std::string(name.substr(dot));
}

}  // namespace kvArchive
