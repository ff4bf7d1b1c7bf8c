#include "util/KnownSecrets.h"

#include <algorithm>

#include "platform/SecureClear.h"
#include "util/Text.h"

namespace util {

namespace {

constexpr std::string_view kMasked = "***";

// Whether `secret`, found at `pos` of `text`, stands there as a value of its own and is not a
// piece of a longer word: masking such pieces would garble the text and show which letters a
// short secret has.
bool StandsAlone(std::string_view text, size_t pos, std::string_view secret)
{
    const size_t end = pos + secret.size();
    const bool joinedBefore = pos > 0 && IsWordCharacter(text[pos - 1]) && IsWordCharacter(secret.front());
    const bool joinedAfter = end < text.size() && IsWordCharacter(text[end]) && IsWordCharacter(secret.back());
    return !joinedBefore && !joinedAfter;
}

// The length of the longest start of `secret`, shorter than the whole, that `text` ends with and
// that stands there as a value of its own; 0 when none.
size_t CutOffLength(std::string_view text, std::string_view secret)
{
    for (size_t length = std::min(secret.size() - 1, text.size()); length > 0; --length) {
        const std::string_view start = secret.substr(0, length);
        if (text.ends_with(start) && StandsAlone(text, text.size() - length, start))
            return length;
    }
    return 0;
}

}  // namespace

KnownSecrets& KnownSecrets::operator=(const KnownSecrets& other)
{
    if (this != &other) {
        Clear();
        m_secrets = other.m_secrets;
    }
    return *this;
}

KnownSecrets& KnownSecrets::operator=(KnownSecrets&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_secrets = std::move(other.m_secrets);
        other.m_secrets.clear();
    }
    return *this;
}

KnownSecrets::~KnownSecrets() { Clear(); }

void KnownSecrets::Add(std::string_view secret)
{
    if (secret.empty() || std::find(m_secrets.begin(), m_secrets.end(), secret) != m_secrets.end())
        return;
    const auto at = std::find_if(m_secrets.begin(), m_secrets.end(),
                                 [&secret](const std::string& known) { return known.size() < secret.size(); });
    m_secrets.insert(at, std::string(secret));
}

void KnownSecrets::Clear() noexcept
{
    for (std::string& secret : m_secrets)
        platform::SecureClear(secret);
    m_secrets.clear();
}

std::string KnownSecrets::Mask(std::string_view text) const
{
    if (m_secrets.empty())
        return std::string(text);
    std::string masked;
    masked.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view rest = text.substr(pos);
        const auto secret = std::find_if(m_secrets.begin(), m_secrets.end(), [&](const std::string& known) {
            return rest.starts_with(known) && StandsAlone(text, pos, known);
        });
        if (secret == m_secrets.end()) {
            masked += text[pos++];
            continue;
        }
        masked += kMasked;
        pos += secret->size();
    }
    return masked;
}

std::string KnownSecrets::MaskCutOff(std::string_view text) const
{
    std::string masked = Mask(text);
    size_t cut = 0;
    for (const std::string& secret : m_secrets)
        cut = std::max(cut, CutOffLength(masked, secret));
    if (cut > 0)
        masked.replace(masked.size() - cut, cut, kMasked);
    return masked;
}

}  // namespace util
