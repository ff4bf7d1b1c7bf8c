#include "util/UrlPassword.h"

#include <functional>

#include "util/Text.h"

namespace util {

namespace {

// The characters that cannot stand in an authority. An apostrophe can (RFC 3986 allows the
// sub-delimiters in a user part: "o'brien:secret@host"), so it does not end one.
bool EndsAuthority(char c)
{
    switch (c) {
    case '/': case '?': case '#': case ' ': case '\t': case '\r': case '\n':
    case '"': case '<': case '>':
        return true;
    default:
        return false;
    }
}

struct Span {
    size_t begin;
    size_t end;
};

// Calls `found` with the place of each URL password in `text`, left to right.
void ForEachUrlPassword(std::string_view text, const std::function<void(Span)>& found)
{
    size_t pos = 0;
    while ((pos = text.find("://", pos)) != std::string_view::npos) {
        const size_t authority = pos + 3;
        size_t end = authority;
        while (end < text.size() && !EndsAuthority(text[end]))
            ++end;
        pos = end;
        const std::string_view part = text.substr(authority, end - authority);
        const size_t at = part.rfind('@');
        if (at == std::string_view::npos)
            continue;
        const size_t colon = part.find(':');
        if (colon < at)
            found({authority + colon + 1, authority + at});
    }
}

// `text` with each span `forEach` finds replaced by "***".
std::string MaskSpans(std::string_view text, const std::function<void(const std::function<void(Span)>&)>& forEach)
{
    std::string masked;
    size_t copied = 0;
    forEach([&](Span password) {
        masked.append(text.substr(copied, password.begin - copied));
        masked += "***";
        copied = password.end;
    });
    masked.append(text.substr(copied));
    return masked;
}

// Where the login of the one link `link` starts: after "scheme://", else at its start.
size_t LoginStart(std::string_view link)
{
    const size_t separator = link.find("://");
    if (separator == std::string_view::npos || separator == 0)
        return 0;
    for (const char c : link.substr(0, separator))
        if (!IsWordCharacter(c) && c != '+' && c != '-' && c != '.')
            return 0;
    return separator + 3;
}

std::optional<Span> LinkPasswordSpan(std::string_view link)
{
    const size_t start = LoginStart(link);
    const size_t end = link.find_first_of("?# \t\r\n", start);
    const std::string_view part = link.substr(start, end == std::string_view::npos ? end : end - start);
    const size_t at = part.rfind('@');
    const size_t colon = part.find(':');
    if (at == std::string_view::npos || colon >= at)
        return std::nullopt;
    return Span{start + colon + 1, start + at};
}

}  // namespace

std::string MaskUrlPasswords(std::string_view text)
{
    return MaskSpans(text, [&](const std::function<void(Span)>& found) { ForEachUrlPassword(text, found); });
}

std::string MaskLinkPassword(std::string_view link)
{
    return MaskSpans(link, [&](const std::function<void(Span)>& found) {
        if (const auto password = LinkPasswordSpan(link))
            found(*password);
    });
}

std::optional<std::string> LinkPassword(std::string_view link)
{
    const auto password = LinkPasswordSpan(link);
    if (!password || password->end == password->begin)
        return std::nullopt;
    return std::string(link.substr(password->begin, password->end - password->begin));
}

std::vector<std::string> UrlPasswords(std::string_view text)
{
    std::vector<std::string> passwords;
    ForEachUrlPassword(text, [&](Span password) {
        if (password.end > password.begin)
            passwords.emplace_back(text.substr(password.begin, password.end - password.begin));
    });
    return passwords;
}

}  // namespace util
