#include "util/KnownSecrets.h"

#include <algorithm>

#include "platform/SecureClear.h"
#include "util/Text.h"

namespace util {

namespace {

constexpr std::string_view kMasked = "***";

// Whether `secret`, found at `pos` of `text`, stands there as a value of its own and is not a
// piece of a longer word: masking such pieces would garble the text and show which letters a
// short secret has. With `lineBreakEscapes` an escaped line end before it separates as the
// line end itself would.
bool StandsAlone(std::string_view text, size_t pos, std::string_view secret, bool lineBreakEscapes)
{
    const size_t end = pos + secret.size();
    const bool joinedBefore = pos > 0 && IsWordCharacter(text[pos - 1]) && IsWordCharacter(secret.front()) &&
                              !(lineBreakEscapes && EndsWithLineBreakEscape(text.substr(0, pos)));
    const bool joinedAfter = end < text.size() && IsWordCharacter(text[end]) && IsWordCharacter(secret.back());
    return !joinedBefore && !joinedAfter;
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

std::string KnownSecrets::Mask(std::string_view text) const { return Masked(text, {}); }

std::string KnownSecrets::MaskCutOff(std::string_view text) const { return Masked(text, {.cutOff = true}); }

std::string KnownSecrets::MaskEscapedLines(std::string_view text) const
{
    return Masked(text, {.lineBreakEscapes = true});
}

size_t KnownSecrets::MatchAt(std::string_view text, size_t pos, Reading reading) const
{
    const std::string_view rest = text.substr(pos);
    size_t longest = 0;
    for (const std::string& secret : m_secrets) {
        size_t length = 0;
        if (rest.starts_with(secret))
            length = secret.size();
        else if (reading.cutOff && std::string_view(secret).starts_with(rest))
            length = rest.size();
        if (length > longest &&
            StandsAlone(text, pos, std::string_view(secret).substr(0, length), reading.lineBreakEscapes))
            longest = length;
    }
    return longest;
}

std::string KnownSecrets::Masked(std::string_view text, Reading reading) const
{
    if (m_secrets.empty())
        return std::string(text);
    std::string masked;
    masked.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t length = MatchAt(text, pos, reading);
        if (length == 0) {
            masked += text[pos++];
            continue;
        }
        masked += kMasked;
        pos += length;
    }
    return masked;
}

}  // namespace util
