// LinkReader: reads links as the download library (libcurl) reads them, to find their
// passwords: for each link the password of its login (a login without ':' is a token: all of
// it) and the parts of it whose secret parameters count (its query, and what follows a login
// the library does not take). Links stand in a text (a log line, a warning mail) or one link is
// the whole text (a feed's address).
//
// The library ends a link's authority at the first '/', '?' or '#' behind the scheme and its
// login at the authority's first '@'. A link it refuses (a scheme longer than it takes, a login
// or host it does not take, such as a bracketed host that is no IPv6 address, a blank or a
// control character anywhere, more than three slashes behind the scheme) is never
// fetched and has nothing true to show: its login is read to its last '@', so whatever the
// password holds is masked, and the user name with it. A host and port it takes may still be a
// login whose password begins with digits or nothing ("u:2024/Summer@host"): where the name is
// no host name (no dot, not "localhost") and an '@' follows, its password is read to that '@'.
//
// The searches remember where they got to, so reading a text with many links in one another (a
// link in another's query, or a line of nothing but "://") takes time linear in its length.
// Holds a view of the text, which must outlive it; one thread.
#pragma once

#include <string_view>
#include <vector>

#include "util/ForwardSearch.h"

namespace util {

// A password of a link: [begin, end) is the password as it stands there. The mask covers
// [maskBegin, end): from the login's start in a link the library refuses.
struct LinkPassword {
    size_t maskBegin;
    size_t begin;
    size_t end;
};

// A part of a link whose secret parameters count: a query, or what follows a login the
// library does not take.
struct LinkRegion {
    size_t begin;
    size_t end;
};

class LinkReader {
public:
    // How the text holds its links: standing in a text, where a blank, a double quote, an angle
    // bracket or a ': ' ends them, or as one whole link: written with its scheme or without it
    // (the library refuses an empty port there).
    enum class Form { InText, Whole, WholeWithoutScheme };

    LinkReader(std::string_view text, Form form);

    // Reads the link whose login would start at `start` (behind its scheme and slashes): adds
    // its login's password and its regions. `refusedForm`: the library refuses the link for what
    // stands before `start` (its scheme, its slashes). Starts only grow from call to call.
    void Read(size_t start, bool refusedForm, std::vector<LinkPassword>& passwords, std::vector<LinkRegion>& regions);

private:
    // None: a host without a login; Ends: the login ends at `at`; MayBe: a host and port the
    // library takes may be a login that ends at `at`; Refused: the library refuses the link, and
    // what may be its login ends at `at`, the last '@' read; Unfinished: refused, and the '@'
    // that ends the login may lie behind the text read (`at` is the last one read, npos when
    // none).
    enum class Login { None, Ends, MayBe, Refused, Unfinished };

    struct LoginReading {
        Login login;
        size_t at = std::string_view::npos;  // the '@' that ends the login
    };

    // The last '@' before a given end, for ends that only grow: each character is looked at once.
    class LastAt {
    public:
        explicit LastAt(std::string_view text);
        size_t Before(size_t end);

    private:
        std::string_view m_text;
        size_t m_scanned = 0;
        size_t m_last = std::string_view::npos;
    };

    LoginReading ReadLogin(size_t start, size_t end, LastAt& ats);
    LoginReading ReadRefusedLogin(size_t start, size_t end);
    void AddLoginPassword(size_t start, LoginReading reading, std::vector<LinkPassword>& passwords) const;
    void AddQuery(size_t start, size_t end, std::vector<LinkRegion>& regions);

    std::string_view m_text;
    bool m_inText;
    bool m_emptyPortTaken;
    ForwardSearch m_linkEnds;
    ForwardSearch m_endsBehindLogins;
    ForwardSearch m_endsBehindLastAts;
    ForwardSearch m_lineEnds;
    ForwardSearch m_refusedCharacters;
    ForwardSearch m_authorityEnds;
    ForwardSearch m_queries;
    ForwardSearch m_fragments;
    LastAt m_atsInLink;
    LastAt m_atsInLine;
};

}  // namespace util
