#include "util/UrlPassword.h"

#include <algorithm>

#include "platform/Hex.h"
#include "util/LinkReader.h"
#include "util/Text.h"

namespace util {

namespace {

constexpr size_t npos = std::string_view::npos;

// The longest scheme the library takes. A longer one is no scheme to it: it reads the link as a
// host with an empty port, which it refuses.
constexpr size_t kLongestScheme = 40;

// The first of the characters `what` in text[from, end), npos when none is there.
size_t FindIn(std::string_view text, std::string_view what, size_t from, size_t end)
{
    return text.substr(0, end).find_first_of(what, from);
}

// Parameters that carry a password, or a token that private feeds and APIs take in its place.
constexpr std::string_view kSecretParameters[] = {"password", "pwd",        "pass",          "token",
                                                  "key",      "apikey",     "api_key",       "access_token",
                                                  "secret",   "feed_token", "private_token"};

bool IsSecretParameter(std::string_view name)
{
    // A link in XML or HTML text has its '&' written as "&amp;".
    if (name.starts_with("amp;"))
        name.remove_prefix(4);
    return std::any_of(std::begin(kSecretParameters), std::end(kSecretParameters),
                       [name](std::string_view secret) { return EqualsNoCase(name, secret); });
}

// The values of the secret parameters in `region`: a name behind a '?' or '&' up to its '=',
// the value, whatever it holds, up to the next '&', the fragment or the region's end.
void AddParameterPasswords(std::string_view text, LinkRegion region, std::vector<LinkPassword>& passwords)
{
    const size_t end = region.end;
    for (size_t mark = FindIn(text, "?&", region.begin, end); mark != npos; mark = FindIn(text, "?&", mark + 1, end)) {
        const size_t nameEnd = std::min(FindIn(text, "=&?#", mark + 1, end), end);
        if (nameEnd == end || text[nameEnd] != '=' || !IsSecretParameter(text.substr(mark + 1, nameEnd - mark - 1)))
            continue;
        const size_t valueEnd = std::min(FindIn(text, "&#", nameEnd + 1, end), end);
        if (valueEnd > nameEnd + 1)
            passwords.push_back({nameEnd + 1, nameEnd + 1, valueEnd});
        mark = valueEnd - 1;
    }
}

// The secret parameters of every region; regions that overlap are read as one, so each
// character is read once however many links share it.
void AddRegionPasswords(std::string_view text, std::vector<LinkRegion> regions, std::vector<LinkPassword>& passwords)
{
    std::sort(regions.begin(), regions.end(), [](LinkRegion a, LinkRegion b) { return a.begin < b.begin; });
    for (size_t i = 0; i < regions.size();) {
        LinkRegion merged = regions[i];
        for (++i; i < regions.size() && regions[i].begin < merged.end; ++i)
            merged.end = std::max(merged.end, regions[i].end);
        AddParameterPasswords(text, merged, passwords);
    }
}

bool IsSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Whether the library takes the scheme that ends at `colon` in a text: the letters, digits, '+',
// '-' and '.' before it, one to kLongestScheme of them. Looks at no more characters than that.
bool TakesSchemeBefore(std::string_view text, size_t colon)
{
    size_t length = 0;
    while (length <= kLongestScheme && length < colon && IsSchemeCharacter(text[colon - 1 - length]))
        ++length;
    return length > 0 && length <= kLongestScheme;
}

// The passwords of every link in `text`, in order. A link in another's query is read as well.
std::vector<LinkPassword> TextPasswords(std::string_view text)
{
    LinkReader reader(text, LinkReader::Form::InText);
    std::vector<LinkPassword> passwords;
    std::vector<LinkRegion> regions;
    for (size_t pos = text.find("://"); pos != npos; pos = text.find("://", pos + 3)) {
        // The library takes a third slash as well.
        const size_t start = pos + 3 < text.size() && text[pos + 3] == '/' ? pos + 4 : pos + 3;
        reader.Read(start, !TakesSchemeBefore(text, pos), passwords, regions);
    }
    AddRegionPasswords(text, std::move(regions), passwords);
    return passwords;
}

// Where the login of the one link `link` starts: behind "scheme:" and its slashes, else at its
// start (the library takes a link without them as http).
size_t LoginStart(std::string_view link)
{
    const size_t colon = link.find(':');
    if (colon == npos || colon == 0 || colon + 1 == link.size() || link[colon + 1] != '/' ||
        !std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeCharacter))
        return 0;
    return std::min(link.find_first_not_of('/', colon + 1), link.size());
}

// Whether the library refuses the link written with a scheme, whose login starts at
// `loginStart`, for its form: it takes a scheme of up to kLongestScheme characters and one to
// three slashes behind it.
bool IsRefusedForm(std::string_view link, size_t loginStart)
{
    const size_t colon = link.find(':');
    return colon > kLongestScheme || loginStart - colon - 1 > 3;
}

std::vector<LinkPassword> WholeLinkPasswords(std::string_view link)
{
    const size_t start = LoginStart(link);
    const bool withScheme = start != 0;
    LinkReader reader(link, withScheme ? LinkReader::Form::Whole : LinkReader::Form::WholeWithoutScheme);
    std::vector<LinkPassword> passwords;
    std::vector<LinkRegion> regions;
    reader.Read(start, withScheme && IsRefusedForm(link, start), passwords, regions);
    AddRegionPasswords(link, std::move(regions), passwords);
    return passwords;
}

// `text` with each password's mask replaced by "***".
std::string MaskPasswords(std::string_view text, const std::vector<LinkPassword>& passwords)
{
    std::vector<TextSpan> spans;
    spans.reserve(passwords.size());
    for (const LinkPassword password : passwords)
        spans.push_back({password.maskBegin, password.end});
    return MaskSpans(text, std::move(spans));
}

std::vector<std::string> Texts(std::string_view text, std::vector<LinkPassword> passwords)
{
    std::sort(passwords.begin(), passwords.end(), [](LinkPassword a, LinkPassword b) { return a.begin < b.begin; });
    std::vector<std::string> texts;
    for (const LinkPassword password : passwords)
        if (password.end > password.begin)
            texts.emplace_back(text.substr(password.begin, password.end - password.begin));
    return texts;
}

}  // namespace

std::string MaskUrlPasswords(std::string_view text)
{
    return MaskPasswords(text, TextPasswords(text));
}

std::string MaskLinkPasswords(std::string_view link)
{
    return MaskPasswords(link, WholeLinkPasswords(link));
}

std::vector<std::string> LinkPasswords(std::string_view link)
{
    return Texts(link, WholeLinkPasswords(link));
}

std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const bool escape = text[pos] == '%' && pos + 2 < text.size();
        const int high = escape ? platform::HexDigitValue(text[pos + 1]) : -1;
        const int low = escape ? platform::HexDigitValue(text[pos + 2]) : -1;
        if (high < 0 || low < 0) {
            decoded += text[pos];
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        pos += 2;
    }
    return decoded;
}

}  // namespace util
