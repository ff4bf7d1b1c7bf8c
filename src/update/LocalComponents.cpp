/*
 * Builds the entries that the update check compares the list with, from a fixed set of candidate
 * names in the program folder. Each regular file found yields an entry with its name, its MD5 and
 * a version: the executable takes the running program's version and the library takes none.
 */
#include "update/LocalComponents.h"

#include <system_error>

#include "util/CMD5Digest.h"

namespace update {

std::vector<tagINFOVERSION> LocalComponents(const std::filesystem::path& programFolder,
                                            const std::string& programVersion)
{
    struct Candidate {
        const char* name;
        std::string version;
    };
    const Candidate candidates[] = {{"sorvane10", programVersion}, {"libTelmoraErrorReporting.so", {}}};
    std::vector<tagINFOVERSION> components;
    // One digest object is reused for every file.
    CMD5Digest digest;
    for (const Candidate& candidate : candidates) {
        const std::filesystem::path path = programFolder / candidate.name;
        std::error_code error;
        // A missing file, a folder of that name or a failed status check all skip the candidate
        // without error.
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        tagINFOVERSION component;
        component.strFileName = candidate.name;
        component.strMD5 = digest.DigestFile(path);
        component.strVersion = candidate.version;
        components.push_back(std::move(component));
    }
    return components;
}

}  // namespace update
