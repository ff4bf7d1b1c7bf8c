// LdapSession: one connection to a directory server over libldap, LDAP v3 with referrals off,
// TLS with the server certificate and host name checked (the trust store of SSL_CERT_FILE
// when it is set, else libldap's). Owns the libldap handle; move-only; one thread.
// Log-in: SASL GSSAPI with the machine's Kerberos ticket where one exists, else (or when the
// ticket is refused) a simple bind with a configured user, which is sent only over TLS
// (ldaps, or StartTLS on ldap). Every wait (the connect, the StartTLS reply, the TLS handshake,
// the bind, each page) is limited by the time-out given to Open and never lasts past the
// session's deadline (LdapWaitLimit): first the one Open is given, then the one SetDeadline
// moves on to. Failures are values that name the step and the server ("TLS handshake(ldaps://
// dc1:636): no answer within 10 s") or carry libldap's text ("Invalid credentials", "Can't
// contact LDAP server"); nothing here logs or throws.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"

struct ldap;
struct ldapmsg;
class LdapWaitLimit;

// One entry of a search: its DN and the values of the attributes asked for, by the
// attribute name the server gave (several values each).
struct LdapEntry {
    std::string dn;
    std::map<std::string, std::vector<std::string>> attributes;
};

// Where a paged search stops even when the server keeps offering pages: after `maxPages`
// pages, or at `deadline` (which also shortens the wait for each page).
struct SearchBounds {
    int maxPages = 10000;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

class LdapSession {
public:
    LdapSession();
    LdapSession(LdapSession&& other) noexcept;
    LdapSession& operator=(LdapSession&& other) noexcept;
    LdapSession(const LdapSession&) = delete;
    LdapSession& operator=(const LdapSession&) = delete;
    ~LdapSession();

    // Connects to `uri` ("ldaps://..." or "ldap://..." with StartTLS), each wait within
    // `timeout` and none past `deadline` (`deadlineName` names it in failures). A server that
    // refuses StartTLS leaves the session open without TLS, which only a Kerberos log-in may
    // then use; one that does not answer it, or a TLS handshake that fails, fails the Open.
    [[nodiscard]] platform::Result<void> Open(const std::string& uri, std::chrono::seconds timeout,
                                              std::chrono::steady_clock::time_point deadline,
                                              const std::string& deadlineName);
    // GSSAPI when `useTicket`, then the simple bind when a user is given.
    [[nodiscard]] platform::Result<void> Bind(bool useTicket, const std::string& user, const std::string& password);
    // No wait lasts past `deadline` from now on (`name` names it in failures).
    void SetDeadline(std::chrono::steady_clock::time_point deadline, const std::string& name);
    // The rootDSE's "defaultNamingContext", else its first "namingContexts".
    [[nodiscard]] platform::Result<std::string> NamingContext();
    // A subtree search below `base` with the paged-results control, page by page until the
    // server has no more; `onEntry` sees every entry in the server's order. Returns the
    // number of entries. A server that sends the same cookie twice (it would be asked for the
    // same page for ever), or more pages than `bounds` allow, or pages past its deadline,
    // fails the search.
    [[nodiscard]] platform::Result<int> PagedSearch(const std::string& base, const std::string& filter,
                                                    const std::vector<std::string>& attributes, int pageSize,
                                                    const SearchBounds& bounds,
                                                    const std::function<void(const LdapEntry&)>& onEntry);

private:
    struct PageRequest {
        std::string what;  // "search <filter> below <base>", for failures
        const std::string& base;
        const std::string& filter;
        char** names;  // the attributes, null-terminated
        int pageSize;
    };
    struct Page {
        bool timedOut = false;   // no answer within the time-out: nothing else is set
        int entries = 0;
        std::string nextCookie;  // empty: the server has no more pages
    };
    // One page of a paged search, asked for with `cookie` (empty for the first).
    [[nodiscard]] platform::Result<Page> SearchPage(const PageRequest& request, const std::string& cookie,
                                                    std::chrono::microseconds timeout,
                                                    const std::function<void(const LdapEntry&)>& onEntry);
    // How one blocking libldap call ended: its code, and whether it got no answer within
    // `wait`, the bound it ran under.
    struct StepOutcome {
        int code = 0;
        bool silent = false;
        std::chrono::milliseconds wait{0};
    };
    [[nodiscard]] platform::Result<void> SetOptions();
    // Runs `call` with each of its waits bounded (what is left of the deadline, at most the
    // time-out); past the deadline it does not run and counts as unanswered.
    StepOutcome RunStep(const std::function<int()>& call);
    // The failure of `step`: unanswered ("no answer within 10 s"), else libldap's text.
    platform::Failure StepFailure(const std::string& step, const StepOutcome& outcome) const;
    [[nodiscard]] platform::Result<void> StartTls();
    [[nodiscard]] platform::Result<void> SimpleBind(const std::string& user, const std::string& password);
    [[nodiscard]] platform::Result<void> KerberosBind();
    platform::Failure LdapFailure(const std::string& call, int code) const;
    LdapEntry ReadEntry(ldapmsg* entry) const;
    void Close() noexcept;

    ldap* m_ld = nullptr;
    // Bounds the waits of m_ld's connection; lives as long as m_ld (libldap points at it).
    std::unique_ptr<LdapWaitLimit> m_limit;
    std::string m_uri;
    bool m_tls = false;
};

// True when the process has a Kerberos ticket cache: the file KRB5CCNAME names ("FILE:" or a
// bare path), else "/tmp/krb5cc_<uid>". Other cache kinds count as present when named.
bool HasKerberosTicket();
