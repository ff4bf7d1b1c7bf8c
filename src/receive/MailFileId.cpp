#include "receive/MailFileId.h"

#include <filesystem>
#include <system_error>

#include "util/CMD5Digest.h"
#include "util/CUtility.h"

namespace {

// Earlier versions named mails with unique IDs of fewer characters randomly; from this length
// on the digest of the bare unique ID is their name.
constexpr std::size_t kBareDigestLength = 3;
constexpr int kRandomDraws = 64;

std::string DigestOf(const std::string& text)
{
    CMD5Digest digest;
    return digest.DigestString(text);
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error)) && !error;
}

}  // namespace

std::string MakeMailFileId(const std::string& accountName, const std::string& uniqueId,
                           const platform::IClock& clock)
{
    if (uniqueId.empty())
        return CUtility::CreateUniqueName(clock);
    if (uniqueId.size() >= kBareDigestLength)
        return DigestOf(uniqueId);
    // The account name keeps two accounts' "1" apart; the NUL cannot occur in either text.
    return DigestOf(accountName + std::string(1, '\0') + uniqueId);
}

std::string MailPathOf(const std::string& folder, const std::string& id) { return folder + id + ".mail"; }

std::string SentPathOf(const std::string& folder, const std::string& id) { return folder + id + ".send"; }

bool SpoolFileExists(const std::string& folder, const std::string& id)
{
    return IsFile(MailPathOf(folder, id)) || IsFile(SentPathOf(folder, id));
}

std::string NewFreeMailFileId(const std::string& folder, const std::function<bool(const std::string&)>& isKnown,
                              const platform::IClock& clock)
{
    for (int draw = 0; draw < kRandomDraws; ++draw) {
        std::string id = CUtility::CreateUniqueName(clock);
        if (!SpoolFileExists(folder, id) && !isKnown(id))
            return id;
    }
    return {};
}
