// The update list "updates.txt" read into entries, and the comparison of those entries with
// the program's own components. Pure functions on values; any thread.
//
// List format (INI, LF or CR LF lines): section "UPDATES" key "num", then sections "1".."num"
// with "Title", "Version", "Filename", "Description", "Size", "MD5", "SHA256", "ServerLink",
// "Priority". An entry lacking "Filename", "MD5", "SHA256", "Version" or "Title" is skipped.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "update/tagINFOVERSION.h"
#include "util/CIniFile.h"

namespace update {

// Every complete entry of the list, in section order, each needed and "Added". Only the
// sections the list holds are read, however large "num" is. An entry whose file name is not
// a plain name (parts separated by '\', none empty, ".", ".." or with a leading '.') is
// skipped, and `refuse` (when given) gets a line that says why.
std::vector<tagINFOVERSION> ReadUpdateList(const CIniFile& list,
                                           const std::function<void(const std::string&)>& refuse = {});

// Marks an entry current (bNeeded = 0) when an own component of the same file name (ASCII case
// ignored) has the entry's MD5 (case ignored) or, for a plain file, an equal version (compared
// number by number). A package whose MD5 differs stays needed whatever its version says.
void MarkCurrentEntries(std::vector<tagINFOVERSION>& entries, const std::vector<tagINFOVERSION>& components);

int CountNeeded(const std::vector<tagINFOVERSION>& entries);

}  // namespace update
