#include "util/UrlPassword.h"

#include <algorithm>

#include "util/Text.h"

namespace util {

namespace {

constexpr size_t npos = std::string_view::npos;

struct Span {
    size_t begin;
    size_t end;
};

// Whether the link standing in a text ends at `pos`. An apostrophe does not end it (RFC 3986
// allows the sub-delimiters in a user part: "o'brien:secret@host"); a ':' before a blank does,
// as in "GET <link>: <error>".
bool EndsLinkInText(std::string_view text, size_t pos)
{
    switch (text[pos]) {
    case ' ': case '\t': case '\r': case '\n': case '"': case '<': case '>':
        return true;
    case ':':
        return pos + 1 == text.size() || text[pos + 1] == ' ' || text[pos + 1] == '\t';
    default:
        return false;
    }
}

// Where the link that goes on at `from` ends: a whole link at its end, one in a text where
// EndsLinkInText says.
size_t LinkEnd(std::string_view text, size_t from, bool inText)
{
    if (!inText)
        return text.size();
    while (from < text.size() && !EndsLinkInText(text, from))
        ++from;
    return from;
}

size_t LineEnd(std::string_view text, size_t from)
{
    return std::min(text.find_first_of("\r\n", from), text.size());
}

// The first of the characters `what` in text[from, end), npos when none is there.
size_t FindIn(std::string_view text, std::string_view what, size_t from, size_t end)
{
    return text.substr(0, end).find_first_of(what, from);
}

// Whether `authority` (without an '@') is a host with an optional port, digits only, as the
// download library reads it: "host", "host:8080", "[::1]:8080".
bool IsHostAndPort(std::string_view authority)
{
    size_t colon = authority.find(':');
    if (!authority.empty() && authority.front() == '[') {
        colon = authority.find(']');
        if (colon == npos)
            return false;
        ++colon;
        if (colon < authority.size() && authority[colon] != ':')
            return false;
    }
    if (colon >= authority.size())
        return true;
    return std::all_of(authority.begin() + static_cast<std::ptrdiff_t>(colon) + 1, authority.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `authority`, which reads as "name:" or "name:2024", may rather be the start of a login
// whose password begins with digits or nothing and holds a '/', '?' or '#' ("u:2024/Summer@host",
// "u:#Secret@host"), when an '@' follows. The library takes it for a host and its port and
// reaches no login; an empty port, or a name that is no host name (no dot, not "localhost"), is
// taken for a login, so its password is masked. A dotted host with a port and an '@' in its path
// ("127.0.0.1:8080/~team@example") stays a host.
bool MayBeLogin(std::string_view authority)
{
    const size_t colon = authority.find(':');
    if (colon == npos || authority.starts_with('['))
        return false;
    const std::string_view name = authority.substr(0, colon);
    return colon + 1 == authority.size() || (name.find('.') == npos && !EqualsNoCase(name, "localhost"));
}

// None: a host without a login; Ends: the login ends at `at`; Refused: a login the library
// refuses ends at `at`; Unfinished: a refused login without its '@' in the text read.
enum class Login { None, Ends, Refused, Unfinished };

struct LoginReading {
    Login login;
    size_t at = 0;  // the '@' that ends the login
};

// The login of the link whose authority starts at `start`, read within [start, end).
LoginReading ReadLogin(std::string_view text, size_t start, size_t end)
{
    const size_t authorityEnd = std::min(FindIn(text, "/?#", start, end), end);
    const std::string_view authority = text.substr(start, authorityEnd - start);
    if (const size_t at = authority.rfind('@'); at != npos)
        return {Login::Ends, start + at};
    // Any '@' behind may end a login whose password holds '/', '?' or '#': the last one does,
    // so whatever the password holds is masked.
    const size_t lastAt = text.substr(0, end).rfind('@');
    const bool atBehind = lastAt != npos && lastAt >= authorityEnd;
    if (IsHostAndPort(authority))
        return atBehind && MayBeLogin(authority) ? LoginReading{Login::Refused, lastAt} : LoginReading{Login::None};
    // The text after the ':' is no port: a password holding '/', '?' or '#', which the library
    // refuses, so no host is reached.
    return atBehind ? LoginReading{Login::Refused, lastAt} : LoginReading{Login::Unfinished};
}

bool IsPasswordParameter(std::string_view name)
{
    // A link in XML or HTML text has its '&' written as "&amp;".
    if (name.starts_with("amp;"))
        name.remove_prefix(4);
    return EqualsNoCase(name, "password") || EqualsNoCase(name, "pwd") || EqualsNoCase(name, "pass");
}

// The values of the password parameters in text[from, end): a name behind a '?' or '&' up to
// its '=', the value up to the next '&' or the fragment.
void AddParameterPasswords(std::string_view text, size_t from, size_t end, std::vector<Span>& passwords)
{
    for (size_t mark = FindIn(text, "?&", from, end); mark != npos; mark = FindIn(text, "?&", mark + 1, end)) {
        const size_t nameEnd = std::min(FindIn(text, "=&?#", mark + 1, end), end);
        if (nameEnd == end || text[nameEnd] != '=' || !IsPasswordParameter(text.substr(mark + 1, nameEnd - mark - 1)))
            continue;
        const size_t valueEnd = std::min(FindIn(text, "&#", nameEnd + 1, end), end);
        if (valueEnd > nameEnd + 1)
            passwords.push_back({nameEnd + 1, valueEnd});
        mark = valueEnd - 1;
    }
}

// The passwords of the link whose login would start at `start`, in order.
std::vector<Span> ReadLink(std::string_view text, size_t start, bool inText)
{
    size_t end = LinkEnd(text, start, inText);
    LoginReading reading = ReadLogin(text, start, end);
    // A blank, a double quote, an angle bracket or a ': ' in a password ended the link too early.
    if (reading.login == Login::Unfinished && inText)
        reading = ReadLogin(text, start, LineEnd(text, start));
    std::vector<Span> passwords;
    size_t hostStart = start;
    if (reading.login == Login::Ends || reading.login == Login::Refused) {
        const size_t colon = text.substr(start, reading.at - start).find(':');
        if (colon != npos)
            passwords.push_back({start + colon + 1, reading.at});
        hostStart = reading.at + 1;
        end = LinkEnd(text, hostStart, inText);
    }
    if (reading.login == Login::Refused) {
        // The login may have taken in the start of the query: its later parameters follow an '&'.
        AddParameterPasswords(text, hostStart, end, passwords);
    } else if (const size_t query = FindIn(text, "?#", hostStart, end); query != npos && text[query] == '?') {
        AddParameterPasswords(text, query, std::min(FindIn(text, "#", query, end), end), passwords);
    }
    return passwords;
}

// The passwords of every link in `text`, in order. A link in another's query is read as well.
std::vector<Span> TextPasswords(std::string_view text)
{
    std::vector<Span> passwords;
    for (size_t pos = text.find("://"); pos != npos; pos = text.find("://", pos + 3)) {
        // The library takes a third slash as well.
        const size_t start = pos + 3 < text.size() && text[pos + 3] == '/' ? pos + 4 : pos + 3;
        const std::vector<Span> found = ReadLink(text, start, true);
        passwords.insert(passwords.end(), found.begin(), found.end());
    }
    std::sort(passwords.begin(), passwords.end(), [](Span a, Span b) { return a.begin < b.begin; });
    return passwords;
}

bool IsSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Where the login of the one link `link` starts: behind "scheme:" and its slashes (the library
// takes one to three), else at its start (the library takes a link without them as http).
size_t LoginStart(std::string_view link)
{
    const size_t colon = link.find(':');
    if (colon == npos || colon == 0 || colon + 1 == link.size() || link[colon + 1] != '/' ||
        !std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeCharacter))
        return 0;
    return std::min(link.find_first_not_of('/', colon + 1), link.size());
}

std::vector<Span> WholeLinkPasswords(std::string_view link)
{
    return ReadLink(link, LoginStart(link), false);
}

// `text` with each span replaced by "***"; a span that begins inside one already replaced
// extends it.
std::string MaskSpans(std::string_view text, const std::vector<Span>& passwords)
{
    std::string masked;
    size_t copied = 0;
    for (const Span password : passwords) {
        if (password.begin < copied) {
            copied = std::max(copied, password.end);
            continue;
        }
        masked.append(text.substr(copied, password.begin - copied));
        masked += "***";
        copied = password.end;
    }
    masked.append(text.substr(copied));
    return masked;
}

std::vector<std::string> Texts(std::string_view text, const std::vector<Span>& passwords)
{
    std::vector<std::string> texts;
    for (const Span password : passwords)
        if (password.end > password.begin)
            texts.emplace_back(text.substr(password.begin, password.end - password.begin));
    return texts;
}

}  // namespace

std::string MaskUrlPasswords(std::string_view text)
{
    return MaskSpans(text, TextPasswords(text));
}

std::vector<std::string> UrlPasswords(std::string_view text)
{
    return Texts(text, TextPasswords(text));
}

std::string MaskLinkPasswords(std::string_view link)
{
    return MaskSpans(link, WholeLinkPasswords(link));
}

std::vector<std::string> LinkPasswords(std::string_view link)
{
    return Texts(link, WholeLinkPasswords(link));
}

}  // namespace util
