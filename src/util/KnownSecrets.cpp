#include "util/KnownSecrets.h"

#include <algorithm>

#include "platform/SecureClear.h"
#include "util/SecretShapes.h"
#include "util/Text.h"

namespace util {

namespace {

constexpr std::string_view kMasked = "***";

// Whether a match at `pos` would be glued to the word before it: masking such pieces would
// garble the text and show which letters a short secret has. With `lineBreakEscapes` an
// escaped line end before it separates as the line end itself would.
bool JoinedBefore(std::string_view text, size_t pos, bool lineBreakEscapes)
{
    return pos > 0 && IsWordCharacter(text[pos - 1]) && IsWordCharacter(text[pos]) &&
           !(lineBreakEscapes && EndsWithLineBreakEscape(text.substr(0, pos)));
}

// Whether a match that ends at `end` is glued to the word after it.
bool JoinedAfter(std::string_view text, size_t end)
{
    return end < text.size() && IsWordCharacter(text[end]) && IsWordCharacter(text[end - 1]);
}

// Whether a written form other than the character itself may start with `c` (SecretShapes.h).
bool MayStartEscape(char c)
{
    return c == '%' || c == '&' || c == '\\' || c == '+';
}

// Whether `secret` surely has no match at `pos`: the text holds its first byte there but not
// its second, and neither byte may start an escape. Most places a secret is tried at end here,
// without following the secret's characters.
bool DiffersInItsSecondByte(std::string_view secret, std::string_view text, size_t pos)
{
    return secret.size() >= 2 && pos + 1 < text.size() && text[pos] == secret[0] && text[pos + 1] != secret[1] &&
           !MayStartEscape(text[pos]) && !MayStartEscape(text[pos + 1]);
}

// Adds `pos` to `positions` once.
void AddOnce(std::vector<size_t>& positions, size_t pos)
{
    if (std::find(positions.begin(), positions.end(), pos) == positions.end())
        positions.push_back(pos);
}

}  // namespace

KnownSecrets& KnownSecrets::operator=(const KnownSecrets& other)
{
    if (this != &other) {
        Clear();
        m_secrets = other.m_secrets;
        m_byFirstByte = other.m_byFirstByte;
    }
    return *this;
}

KnownSecrets& KnownSecrets::operator=(KnownSecrets&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_secrets = std::move(other.m_secrets);
        m_byFirstByte = std::move(other.m_byFirstByte);
        other.Clear();
    }
    return *this;
}

KnownSecrets::~KnownSecrets() { Clear(); }

void KnownSecrets::Add(std::string_view secret)
{
    if (secret.empty() || std::find(m_secrets.begin(), m_secrets.end(), secret) != m_secrets.end())
        return;
    m_byFirstByte[static_cast<unsigned char>(secret.front())].push_back(static_cast<std::uint32_t>(m_secrets.size()));
    m_secrets.emplace_back(secret);
}

void KnownSecrets::AddInEveryShape(std::string_view value, std::optional<std::string_view> user)
{
    std::vector<std::string> texts = SecretTexts(value, user);
    for (std::string& text : texts) {
        Add(text);
        platform::SecureClear(text);
    }
}

void KnownSecrets::Add(const KnownSecrets& other)
{
    if (&other == this)
        return;
    for (const std::string& secret : other.m_secrets)
        Add(secret);
}

void KnownSecrets::Clear() noexcept
{
    for (std::string& secret : m_secrets)
        platform::SecureClear(secret);
    m_secrets.clear();
    for (std::vector<std::uint32_t>& indexes : m_byFirstByte)
        indexes.clear();
}

std::string KnownSecrets::Mask(std::string_view text) const { return Masked(text, {}); }

std::string KnownSecrets::MaskCutOff(std::string_view text) const { return Masked(text, {.cutOff = true}); }

std::string KnownSecrets::MaskEscapedLines(std::string_view text) const
{
    return Masked(text, {.lineBreakEscapes = true});
}

// The matches are followed character by character of the secret: a character may stand in
// more than one form at a place ("&" or "&amp;"), so the places a match may have reached are a
// set, which stays small (one escape at most starts at a place).
void KnownSecrets::MatchEnds(std::string_view secret, std::string_view text, size_t pos, bool cutOff, Scratch& scratch)
{
    std::vector<size_t>& ends = scratch.ends;
    std::vector<size_t>& next = scratch.next;
    ends.assign(1, pos);
    bool endsInside = false;  // the text ends inside a match
    for (size_t at = 0; at < secret.size() && !ends.empty();) {
        const size_t length = SecretCharacterLength(secret, at);
        const std::string_view character = secret.substr(at, length);
        at += length;
        next.clear();
        for (const size_t place : ends) {
            const FormEnds forms = WrittenFormEnds(text, place, character);
            for (size_t i = 0; i < forms.count; ++i)
                AddOnce(next, forms.ends[i]);
            endsInside = endsInside || (cutOff && ((place == text.size() && place > pos) ||
                                                   StartsWrittenForm(text.substr(place), character)));
        }
        ends.swap(next);
    }
    if (endsInside)
        AddOnce(ends, text.size());
}

size_t KnownSecrets::MatchAt(std::string_view text, size_t pos, Reading reading, Scratch& scratch) const
{
    if (JoinedBefore(text, pos, reading.lineBreakEscapes))
        return 0;
    // A secret starts here with its first character as it is, or written as the escape that
    // stands here.
    const int literal = static_cast<unsigned char>(text[pos]);
    const int escaped = EscapedFirstByte(text, pos);
    size_t longest = 0;
    const auto tryFirstByte = [&](int firstByte) {
        for (const std::uint32_t index : m_byFirstByte[static_cast<size_t>(firstByte)]) {
            if (DiffersInItsSecondByte(m_secrets[index], text, pos))
                continue;
            MatchEnds(m_secrets[index], text, pos, reading.cutOff, scratch);
            for (const size_t end : scratch.ends)
                if (end - pos > longest && !JoinedAfter(text, end))
                    longest = end - pos;
        }
    };
    tryFirstByte(literal);
    if (escaped >= 0 && escaped != literal)
        tryFirstByte(escaped);
    return longest;
}

std::string KnownSecrets::Masked(std::string_view text, Reading reading) const
{
    if (m_secrets.empty())
        return std::string(text);
    std::string masked;
    masked.reserve(text.size());
    Scratch scratch;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t length = MatchAt(text, pos, reading, scratch);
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
