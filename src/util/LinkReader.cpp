#include "util/LinkReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "util/Text.h"
#include "util/UrlPassword.h"

namespace util {

namespace {

constexpr size_t npos = std::string_view::npos;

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

bool EndsLine(std::string_view text, size_t pos)
{
    return text[pos] == '\r' || text[pos] == '\n';
}

bool EndsAuthority(std::string_view text, size_t pos)
{
    return text[pos] == '/' || text[pos] == '?' || text[pos] == '#';
}

bool StartsQueryOrFragment(std::string_view text, size_t pos)
{
    return text[pos] == '?' || text[pos] == '#';
}

bool StartsFragment(std::string_view text, size_t pos)
{
    return text[pos] == '#';
}

// A blank or a control character, which the library refuses anywhere in a link.
bool IsRefusedAnywhere(std::string_view text, size_t pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte <= 0x20 || byte == 0x7f;
}

// Whether `login` is one the library takes: it refuses a blank or a control character in it.
bool IsAcceptedLogin(std::string_view login)
{
    for (size_t pos = 0; pos < login.size(); ++pos)
        if (IsRefusedAnywhere(login, pos))
            return false;
    return true;
}

// Whether `port`, the text after a host's ':', is one the library takes: none, or a number of
// digits up to 65535.
bool IsPort(std::string_view port)
{
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const size_t digits = port.find_first_not_of('0');
    return digits == npos || port.size() - digits < 5 || (port.size() - digits == 5 && port.substr(digits) <= "65535");
}

// Whether the download library takes `name` as a host name: not empty, and none of its
// characters, "%XX" decoded, a control character or one of those that end or split a link.
bool IsHostName(std::string_view name)
{
    static constexpr std::string_view kRefused = " /:#?!@{}[]\\$'\"^`*<>=;,+&()";
    const std::string decoded = PercentDecoded(name);
    return !name.empty() && std::none_of(decoded.begin(), decoded.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != npos;
           });
}

// Whether `host`, "[...]" up to its first ']', is an IPv6 address as the download library takes
// it: hex digits, ':' and '.' that inet_pton reads as an address, optionally followed by a zone
// of 1 to 15 characters ("%eth0", also written "%25eth0"). Anything else in the brackets ("[x]",
// "[200!:db8::1]") makes the library refuse the link.
bool IsBracketedAddress(std::string_view host)
{
    if (host.size() < 4)  // "[::]" is the shortest
        return false;
    const std::string_view inside = host.substr(1, host.size() - 2);
    const size_t addressEnd = std::min(inside.find_first_not_of("0123456789abcdefABCDEF:."), inside.size());
    if (addressEnd < inside.size()) {
        if (inside[addressEnd] != '%')
            return false;
        std::string_view zone = inside.substr(addressEnd + 1);
        // "%25" is a '%' written percent-encoded, unless the "25" is the whole zone.
        if (zone.starts_with("25") && zone.size() > 2)
            zone.remove_prefix(2);
        if (zone.empty() || zone.size() > 15)
            return false;
    }
    char address[INET6_ADDRSTRLEN + 1] = {};
    if (addressEnd >= sizeof(address))
        return false;
    inside.copy(address, addressEnd);
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, address, &parsed) == 1;
}

// Whether `authority` (without a login) is a host with an optional port as the download library
// takes it: "host", "host:8080", "[::1]:8080"; "host:" where `emptyPortTaken`.
bool IsHostAndPort(std::string_view authority, bool emptyPortTaken)
{
    size_t hostEnd = 0;
    if (authority.starts_with('[')) {
        hostEnd = authority.find(']');
        if (hostEnd == npos || !IsBracketedAddress(authority.substr(0, hostEnd + 1)))
            return false;
        ++hostEnd;
    } else {
        hostEnd = std::min(authority.find(':'), authority.size());
        if (!IsHostName(authority.substr(0, hostEnd)))
            return false;
    }
    if (hostEnd == authority.size())
        return true;
    if (hostEnd + 1 == authority.size())
        return authority[hostEnd] == ':' && emptyPortTaken;
    return authority[hostEnd] == ':' && IsPort(authority.substr(hostEnd + 1));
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

}  // namespace

LinkReader::LastAt::LastAt(std::string_view text) : m_text(text) {}

size_t LinkReader::LastAt::Before(size_t end)
{
    if (end < m_scanned)
        return m_text.substr(0, end).rfind('@');
    for (; m_scanned < end; ++m_scanned)
        if (m_text[m_scanned] == '@')
            m_last = m_scanned;
    return m_last;
}

LinkReader::LinkReader(std::string_view text, Form form)
    : m_text(text),
      m_inText(form == Form::InText),
      m_emptyPortTaken(form != Form::WholeWithoutScheme),
      m_linkEnds(text, EndsLinkInText),
      m_endsBehindLogins(text, EndsLinkInText),
      m_endsBehindLastAts(text, EndsLinkInText),
      m_lineEnds(text, EndsLine),
      m_refusedCharacters(text, IsRefusedAnywhere),
      m_authorityEnds(text, EndsAuthority),
      m_queries(text, StartsQueryOrFragment),
      m_fragments(text, StartsFragment),
      m_atsInLink(text),
      m_atsInLine(text)
{
}

void LinkReader::Read(size_t start, bool refusedForm, std::vector<LinkPassword>& passwords,
                      std::vector<LinkRegion>& regions)
{
    const size_t linkEnd = m_inText ? m_linkEnds.From(start) : m_text.size();
    LoginReading reading = refusedForm || m_refusedCharacters.From(start) < linkEnd
                               ? ReadRefusedLogin(start, linkEnd)
                               : ReadLogin(start, linkEnd, m_atsInLink);
    // A blank, a double quote, an angle bracket or a ': ' in a password ended the link too early.
    if (reading.login == Login::Unfinished && m_inText)
        reading = ReadLogin(start, m_lineEnds.From(start), m_atsInLine);
    if (reading.login == Login::Unfinished && reading.at != npos)
        reading.login = Login::Refused;
    size_t end = linkEnd;
    if (reading.login != Login::None && reading.login != Login::Unfinished) {
        AddLoginPassword(start, reading, passwords);
        const size_t hostStart = reading.at + 1;
        // A login read beyond the link's end took in a character that ends it. A login
        // the library takes ends before the next link starts; one it refuses at the line's
        // last '@': two searches, each asked from left to right.
        if (hostStart > linkEnd)
            end = (reading.login == Login::Ends ? m_endsBehindLogins : m_endsBehindLastAts).From(hostStart);
        // Parameters that follow a login the library does not take are masked as well.
        if (reading.login == Login::Refused || reading.login == Login::MayBe)
            regions.push_back({hostStart, end});
    }
    AddQuery(start, end, regions);
}

// The login of the link whose authority starts at `start`, read within [start, end).
LinkReader::LoginReading LinkReader::ReadLogin(size_t start, size_t end, LastAt& ats)
{
    const size_t authorityEnd = std::min(m_authorityEnds.From(start), end);
    const std::string_view authority = m_text.substr(start, authorityEnd - start);
    // The library ends the login at the authority's first '@'. A login or host it refuses
    // (a password holding '@', '/', '?', '#' or a blank, or a user name that is an address)
    // is read to the last '@': the password is masked whatever it holds.
    if (const size_t at = authority.find('@'); at != npos) {
        if (IsAcceptedLogin(authority.substr(0, at)) && IsHostAndPort(authority.substr(at + 1), m_emptyPortTaken))
            return {Login::Ends, start + at};
        const size_t last = ats.Before(end);
        return {last > start + at ? Login::Refused : Login::Unfinished, last};
    }
    const size_t last = ats.Before(end);
    const bool atBehind = last != npos && last >= authorityEnd;
    if (IsHostAndPort(authority, m_emptyPortTaken))
        return atBehind && MayBeLogin(authority) ? LoginReading{Login::MayBe, last} : LoginReading{Login::None};
    // The text after the ':' is no port: a password holding '/', '?' or '#'.
    return atBehind ? LoginReading{Login::Refused, last} : LoginReading{Login::Unfinished};
}

// The login of a link the library refuses for its form or for a blank or a control
// character in it: up to its last '@', if any.
LinkReader::LoginReading LinkReader::ReadRefusedLogin(size_t start, size_t end)
{
    const size_t last = m_atsInLink.Before(end);
    return last != npos && last >= start ? LoginReading{Login::Refused, last} : LoginReading{Login::None};
}

// The password of a login that ends at `reading.at`: the text after its first ':'. A login
// without ':' is a token standing in for user and password ("https://TOKEN@host/feed"): the
// whole login is its password.
void LinkReader::AddLoginPassword(size_t start, LoginReading reading, std::vector<LinkPassword>& passwords) const
{
    const size_t colon = m_text.substr(start, reading.at - start).find(':');
    const size_t password = colon == npos ? start : start + colon + 1;
    if (reading.login == Login::Refused)
        passwords.push_back({start, password, reading.at});
    else if (colon != npos || reading.at > start)
        passwords.push_back({password, password, reading.at});
}

// The query of the link, as the library reads it, up to its fragment or `end`.
void LinkReader::AddQuery(size_t start, size_t end, std::vector<LinkRegion>& regions)
{
    const size_t authorityEnd = m_authorityEnds.From(start);
    if (authorityEnd >= end)
        return;
    const size_t query = m_queries.From(authorityEnd);
    if (query < end && m_text[query] == '?')
        regions.push_back({query, std::min(m_fragments.From(query), end)});
}

}  // namespace util
