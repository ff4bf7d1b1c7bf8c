// The program's own components that the update check compares the list with: the executable
// "sorvane10" and the crash reporter "libTelmoraErrorReporting.so" in the program folder, each
// with its MD5 and version. A file that is missing is left out. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "update/tagINFOVERSION.h"

namespace update {

// `programVersion` is the version of the running program; the library carries no version of
// its own on Linux, so it is compared by MD5 alone.
std::vector<tagINFOVERSION> LocalComponents(const std::filesystem::path& programFolder,
                                            const std::string& programVersion);

}  // namespace update
