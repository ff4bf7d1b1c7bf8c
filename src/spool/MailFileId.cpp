#include "spool/MailFileId.h"

#include <algorithm>
#include <cctype>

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

bool IsMailFileId(const std::string& id)
{
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string NewFreeMailFileId(const AccountSpool& spool, const std::function<bool(const std::string&)>& isKnown,
                              const platform::IClock& clock)
{
    for (int draw = 0; draw < kRandomDraws; ++draw) {
        std::string id = CUtility::CreateUniqueName(clock);
        if (!spool.HoldsMail(id) && !isKnown(id))
            return id;
    }
    return {};
}
