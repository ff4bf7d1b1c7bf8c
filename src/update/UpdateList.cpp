/*
 * Reads the INI update list into tagINFOVERSION entries and decides which of them are needed.
 * ReadUpdateList walks sections "1" to "num", and ReadEntry cleans each value and fills one entry
 * that starts as needed. MarkCurrentEntries then clears bNeeded where the latest own component of
 * the same name matches, and CountNeeded counts what is left.
 */
#include "update/UpdateList.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "update/VersionNumber.h"
#include "util/Text.h"

namespace update {

namespace {

std::string WithoutBlanks(std::string text)
{
    // Only spaces are removed, so "1. 2. 3" becomes "1.2.3"; tabs stay.
    std::erase(text, ' ');
    return text;
}

// The list may come with CR LF lines; a stray CR or LF at either end of a value is no part of it.
std::string TrimLineEnds(std::string_view text)
{
    // Only CR and LF are trimmed: "\r\n1.2\r" gives "1.2", and a value made only of them gives an
    // empty text.
    const size_t first = text.find_first_not_of("\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of("\r\n") - first + 1));
}

bool IsPlainFile(const std::string& fileName)
{
    // A name holding ".xml" or ".mdb" anywhere, its folder part included, is a plain file; every
    // other name is a package.
    return fileName.find(".xml") != std::string::npos || fileName.find(".mdb") != std::string::npos;
}

std::optional<tagINFOVERSION> ReadEntry(const CIniFile& list, const std::string& section)
{
    tagINFOVERSION entry;
    entry.strTitle = TrimLineEnds(list.GetValue(section, "Title"));
    entry.strVersion = TrimLineEnds(WithoutBlanks(list.GetValue(section, "Version")));
    const std::string fileName = TrimLineEnds(WithoutBlanks(list.GetValue(section, "Filename")));
    entry.strMD5 = TrimLineEnds(list.GetValue(section, "MD5"));
    entry.strSHA256 = TrimLineEnds(list.GetValue(section, "SHA256"));
    // An entry with any of these five values empty after trimming is dropped.
    if (fileName.empty() || entry.strMD5.empty() || entry.strSHA256.empty() || entry.strVersion.empty() ||
        entry.strTitle.empty())
        return std::nullopt;
    // Split at the last '/': "x/y/a.so" gives file "a.so" and folder "x/y"; without '/' the folder
    // is empty.
    const size_t slash = fileName.rfind('/');
    entry.strFileName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    entry.strFolder = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
    entry.bNeeded = 1;
    entry.bPackage = IsPlainFile(fileName) ? 0 : 1;
    entry.strDescription = list.GetValue(section, "Description");
    entry.strServerLink = list.GetValue(section, "ServerLink");
    // atof and atoi give 0 for a missing or unreadable Size or Priority instead of failing.
    entry.dSize = std::atof(TrimLineEnds(WithoutBlanks(list.GetValue(section, "Size"))).c_str());
    entry.nPriority = std::atoi(list.GetValue(section, "Priority").c_str());
    return entry;
}

bool IsCurrent(const tagINFOVERSION& entry, const tagINFOVERSION& component)
{
    // The same MD5 means current whatever the versions say; a package is judged only by MD5, a
    // plain file also by an equal version.
    if (util::EqualsNoCase(entry.strMD5, component.strMD5))
        return true;
    if (entry.bPackage == 1)
        return false;
    return CompareVersions(entry.strVersion, component.strVersion) == 0;
}

}  // namespace

std::vector<tagINFOVERSION> ReadUpdateList(const CIniFile& list)
{
    std::vector<tagINFOVERSION> entries;
    // A missing or non-numeric "num" gives 0 and an empty list; sections that ReadEntry drops
    // leave gaps, not errors.
    const int count = std::atoi(list.GetValue("UPDATES", "num").c_str());
    for (int i = 1; i <= count; ++i)
        if (auto entry = ReadEntry(list, std::to_string(i)))
            entries.push_back(std::move(*entry));
    return entries;
}

void MarkCurrentEntries(std::vector<tagINFOVERSION>& entries, const std::vector<tagINFOVERSION>& components)
{
    // Every check appends the files as they are then: the newest entry of a name is the file on
    // disk now (an update installed since the first check counts as installed).
    for (tagINFOVERSION& entry : entries) {
        const auto component = std::find_if(components.rbegin(), components.rend(), [&](const tagINFOVERSION& c) {
            return util::EqualsNoCase(c.strFileName, entry.strFileName);
        });
        // An entry with no component of its name stays needed.
        if (component != components.rend() && IsCurrent(entry, *component))
            entry.bNeeded = 0;
    }
}

int CountNeeded(const std::vector<tagINFOVERSION>& entries)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [](const tagINFOVERSION& e) { return e.bNeeded == 1; }));
}

}  // namespace update
