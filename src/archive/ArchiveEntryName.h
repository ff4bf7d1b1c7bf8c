// Names of entries inside our ZIP archives. A file is stored under its full path without the
// leading '/' ("var/lib/dravel/.../Logs/sorvanesend_2026-12-01.log"), so an archive shows where each file came
// from. Names read from an archive (an update package) are checked before they become a path
// below a destination folder. Pure functions; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace kvArchive {

// The entry name of the file at `path`: its absolute, lexically normal path without the
// leading '/'. Refused: an empty path and a path that climbs with "..".
[[nodiscard]] platform::Result<std::string> EntryNameForPath(const std::filesystem::path& path);

// Whether an entry name may become a relative path: not empty, not absolute (no leading '/'
// or '\', no drive letter), every component separated by '/' or '\' a valid path component
// (no "..", no NUL, no leading '.'); a directory entry may end with '/'.
[[nodiscard]] platform::Result<void> CheckEntryName(std::string_view name);

// The n-th candidate name for a file whose own name is already taken in an archive: n counts
// from 2 and goes before the extension of the last component ("a/x.log" -> "a/x_2.log").
std::string NumberedEntryName(std::string_view name, int n);

}  // namespace kvArchive
