#include "util/UrlPassword.h"

#include <functional>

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

}  // namespace

std::string MaskUrlPasswords(std::string_view text)
{
    std::string masked;
    size_t copied = 0;
    ForEachUrlPassword(text, [&](Span password) {
        masked.append(text.substr(copied, password.begin - copied));
        masked += "***";
        copied = password.end;
    });
    masked.append(text.substr(copied));
    return masked;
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
