/*
 * Wraps one libldap connection for the directory import. Open connects over ldaps or with
 * StartTLS, Bind logs in by Kerberos or by simple bind, NamingContext reads the rootDSE, and
 * PagedSearch walks a subtree page by page with the paged-results control. Each blocking step runs
 * through RunStep, which takes its wait from the LdapWaitLimit made in Open and sets libldap's
 * time-outs to it. It marks a failure as silent when no answer came, so StepFailure reports a
 * time-out instead of libldap's text. The limit lives with the connection and is released only
 * after the unbind.
 */
#include "directory/LdapSession.h"

#include <ldap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "directory/LdapWaitLimit.h"

namespace {

// Ends in nullptr, as libldap's attribute list needs; defaultNamingContext is preferred and
// namingContexts is the fallback.
constexpr const char* kRootDseAttributes[] = {"defaultNamingContext", "namingContexts", nullptr};

// Deleters for owning pointers, so search results and parsed control arrays are freed on every
// return path.
struct MessageFree {
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using MessagePtr = std::unique_ptr<LDAPMessage, MessageFree>;

struct ControlsFree {
    void operator()(LDAPControl** controls) const { ldap_controls_free(controls); }
};
using ControlsPtr = std::unique_ptr<LDAPControl*, ControlsFree>;

timeval ToTimeval(std::chrono::microseconds timeout)
{
    // Splits microseconds into seconds and the remainder: 2500000 µs gives {2, 500000}.
    return timeval{static_cast<time_t>(timeout.count() / 1000000), static_cast<suseconds_t>(timeout.count() % 1000000)};
}

// The GSSAPI mechanism asks only for an optional authorisation identity; leaving every
// prompt unanswered takes the ticket's own identity.
int AcceptSaslDefaults(LDAP*, unsigned, void*, void*)
{
    return LDAP_SUCCESS;
}

// An absent attribute gives null and so an empty list. Values are copied by length, so binary
// values and values holding NUL come through whole.
std::vector<std::string> Values(LDAP* ld, LDAPMessage* entry, const char* attribute)
{
    std::vector<std::string> values;
    berval** found = ldap_get_values_len(ld, entry, attribute);
    if (found == nullptr)
        return values;
    for (berval** value = found; *value != nullptr; ++value)
        values.emplace_back((*value)->bv_val, (*value)->bv_len);
    ldap_value_free_len(found);
    return values;
}

}  // namespace

bool HasKerberosTicket()
{
    std::string cache;
    // KRB5CCNAME counts when it is set and not empty; "FILE:/tmp/cc" checks "/tmp/cc", and a plain
    // path with no ':' is checked as it is.
    if (const char* named = std::getenv("KRB5CCNAME"); named != nullptr && *named != '\0') {
        cache = named;
        if (cache.rfind("FILE:", 0) == 0)
            cache.erase(0, 5);
        else if (cache.find(':') != std::string::npos)
            return true;  // KEYRING:, KCM:, DIR: are the credential manager's to check
    } else {
        cache = "/tmp/krb5cc_" + std::to_string(getuid());
    }
    struct stat status {};
    // A cache counts as a ticket only when it is a regular file that is not empty; its contents
    // are not read, so Bind may try GSSAPI and fall back to the simple bind.
    return stat(cache.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

LdapSession::LdapSession() = default;

// The moved-from session keeps no handle, so its destructor's Close leaves the connection alone.
LdapSession::LdapSession(LdapSession&& other) noexcept
    : m_ld(std::exchange(other.m_ld, nullptr)),
      m_limit(std::move(other.m_limit)),
      m_uri(std::move(other.m_uri)),
      m_tls(other.m_tls)
{
}

LdapSession& LdapSession::operator=(LdapSession&& other) noexcept
{
    if (this != &other) {
        // The connection held now is unbound before the other's is taken over.
        Close();
        m_ld = std::exchange(other.m_ld, nullptr);
        m_limit = std::move(other.m_limit);
        m_uri = std::move(other.m_uri);
        m_tls = other.m_tls;
    }
    return *this;
}

LdapSession::~LdapSession()
{
    Close();
}

void LdapSession::Close() noexcept
{
    if (m_ld != nullptr)
        ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    m_ld = nullptr;
    // Only now: the connection's layers point at the limit until the unbind has freed them.
    m_limit.reset();
}

platform::Failure LdapSession::LdapFailure(const std::string& call, int code) const
{
    // The text is "call(uri): libldap's text", with the server's diagnostic added when it has one.
    std::string text = call + "(" + m_uri + "): " + ldap_err2string(code);
    char* detail = nullptr;
    if (m_ld != nullptr && ldap_get_option(m_ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &detail) == LDAP_OPT_SUCCESS &&
        detail != nullptr) {
        if (*detail != '\0')
            text += std::string(" (") + detail + ")";
        ldap_memfree(detail);
    }
    // Refused credentials and refused names stay refused; everything else may pass.
    const bool permanent = code == LDAP_INVALID_CREDENTIALS || code == LDAP_INAPPROPRIATE_AUTH ||
                           code == LDAP_INSUFFICIENT_ACCESS || code == LDAP_NO_SUCH_OBJECT ||
                           code == LDAP_FILTER_ERROR || code == LDAP_PARAM_ERROR;
    // Every other code, time-outs and lost connections included, is a temporary failure.
    return permanent ? platform::PermanentFailure(text) : platform::TemporaryFailure(text);
}

platform::Failure LdapSession::StepFailure(const std::string& step, const StepOutcome& outcome) const
{
    // A silent step reports the limit's own text for the wait that ran out, not libldap's message.
    if (outcome.silent)
        return platform::TemporaryFailure(step + "(" + m_uri + "): " + m_limit->SilenceText(outcome.wait));
    return LdapFailure(step, outcome.code);
}

platform::Result<void> LdapSession::SetOptions()
{
    const int version = LDAP_VERSION3;
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int newContext = 0;
    int failed = ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // With referrals off, a search never follows the server to another host.
    failed |= ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // DEMAND: a server certificate that does not verify ends the handshake.
    failed |= ldap_set_option(m_ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    // The program's TLS checks the trust store OpenSSL is pointed at; libldap may be built on
    // another TLS library, so the file is handed over explicitly.
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile != nullptr && *caFile != '\0')
        failed |= ldap_set_option(m_ld, LDAP_OPT_X_TLS_CACERTFILE, caFile);
    // The new TLS context must be made after the TLS options so that it is built with them.
    failed |= ldap_set_option(m_ld, LDAP_OPT_X_TLS_NEWCTX, &newContext);
    // Any failed option, or a limit that cannot attach to the handle, is reported as a parameter
    // error and so as a permanent failure.
    if (failed != LDAP_OPT_SUCCESS || !m_limit->Install(m_ld))
        return LdapFailure("ldap_set_option", LDAP_PARAM_ERROR);
    return {};
}

LdapSession::StepOutcome LdapSession::RunStep(const std::function<int()>& call)
{
    // With no time left the call is not made at all and the step counts as silent.
    const std::chrono::milliseconds wait = m_limit->WaitNow();
    if (wait <= std::chrono::milliseconds::zero())
        return {LDAP_TIMEOUT, true, wait};
    // libldap's own bounds: its connect, and its wait for each reply of a call.
    const timeval limit = ToTimeval(wait);
    ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &limit);
    ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &limit);
    m_limit->ClearSilence();
    // Connected() before and after the call tells whether this step made the connection; a connect
    // that used the whole wait and left none counts as silent.
    const bool connectedBefore = m_limit->Connected();
    const auto started = std::chrono::steady_clock::now();
    const int code = call();
    // libldap gives up a connect at its network time-out without saying that it ran out.
    const bool connectRanOut =
        !connectedBefore && !m_limit->Connected() && std::chrono::steady_clock::now() - started >= wait;
    // Only a failing step can be silent.
    const bool silent = code != LDAP_SUCCESS && (m_limit->Silent() || code == LDAP_TIMEOUT || connectRanOut);
    return {code, silent, wait};
}

void LdapSession::SetDeadline(std::chrono::steady_clock::time_point deadline, const std::string& name)
{
    // Before Open there is no limit and the call does nothing.
    if (m_limit)
        m_limit->SetDeadline(deadline, name);
}

platform::Result<void> LdapSession::Open(const std::string& uri, std::chrono::seconds timeout,
                                         std::chrono::steady_clock::time_point deadline,
                                         const std::string& deadlineName)
{
    // Reopening first drops the previous connection and its limit.
    Close();
    m_uri = uri;
    m_tls = false;
    // Each server gets a fresh limit, so the silence of the server before does not carry over.
    m_limit = std::make_unique<LdapWaitLimit>(timeout);
    m_limit->SetDeadline(deadline, deadlineName);
    if (const int code = ldap_initialize(&m_ld, uri.c_str()); code != LDAP_SUCCESS)
        return LdapFailure("ldap_initialize", code);
    if (auto set = SetOptions(); !set)
        return set;
    const bool implicitTls = uri.rfind("ldaps://", 0) == 0;
    // libldap connects lazily; connecting now tells an unreachable server from a refused
    // login. Over ldaps the handshake is part of it: a server that took the connection failed
    // there.
    const StepOutcome connected = RunStep([this] { return ldap_connect(m_ld); });
    if (connected.code != LDAP_SUCCESS)
        return StepFailure(implicitTls && m_limit->Connected() ? "TLS handshake" : "connect", connected);
    if (!implicitTls)
        return StartTls();
    m_tls = true;
    return {};
}

platform::Result<void> LdapSession::StartTls()
{
    char* oid = nullptr;
    berval* data = nullptr;
    const StepOutcome asked = RunStep([&] {
        return ldap_extended_operation_s(m_ld, LDAP_EXOP_START_TLS, nullptr, nullptr, nullptr, &oid, &data);
    });
    // The reply's OID and data are not used; they are freed before the outcome is judged.
    ldap_memfree(oid);
    ber_bvfree(data);
    // No answer or a lost connection fails this server; any other refusal of StartTLS leaves a
    // session without TLS, where SimpleBind will not send the password.
    if (asked.silent || asked.code == LDAP_SERVER_DOWN || asked.code == LDAP_CONNECT_ERROR)
        return StepFailure("StartTLS", asked);
    // A server without StartTLS leaves a session without TLS, for a Kerberos log-in only.
    if (asked.code != LDAP_SUCCESS)
        return {};
    const StepOutcome handshake = RunStep([this] { return ldap_install_tls(m_ld); });
    if (handshake.code != LDAP_SUCCESS)
        return StepFailure("TLS handshake", handshake);
    m_tls = true;
    return {};
}

platform::Result<void> LdapSession::KerberosBind()
{
    // The exchange with the KDC happens inside the bind, under the Kerberos library's own waits.
    const StepOutcome bound = RunStep([this] {
        return ldap_sasl_interactive_bind_s(m_ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                            AcceptSaslDefaults, nullptr);
    });
    if (bound.code != LDAP_SUCCESS)
        return StepFailure("GSSAPI bind", bound);
    return {};
}

platform::Result<void> LdapSession::SimpleBind(const std::string& user, const std::string& password)
{
    if (!m_tls)
        return platform::PermanentFailure("simple bind(" + m_uri + "): refused without TLS (StartTLS failed)");
    // The berval points at the password's own bytes and is only read during the bind.
    berval credentials{static_cast<ber_len_t>(password.size()), const_cast<char*>(password.data())};
    const StepOutcome bound = RunStep([&] {
        return ldap_sasl_bind_s(m_ld, user.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    });
    if (bound.code != LDAP_SUCCESS)
        return StepFailure("simple bind as " + user, bound);
    return {};
}

platform::Result<void> LdapSession::Bind(bool useTicket, const std::string& user, const std::string& password)
{
    if (useTicket) {
        auto kerberos = KerberosBind();
        // A Kerberos bind that succeeded, or that failed with no user to fall back on, ends here;
        // otherwise a refused ticket falls through to the simple bind.
        if (kerberos || user.empty())
            return kerberos;
    }
    if (user.empty())
        return platform::PermanentFailure("bind(" + m_uri + "): no Kerberos ticket and no user configured");
    return SimpleBind(user, password);
}

platform::Result<std::string> LdapSession::NamingContext()
{
    LDAPMessage* raw = nullptr;
    // The search gets the remaining wait as its own time limit as well, besides the options that
    // RunStep sets.
    timeval wait = ToTimeval(m_limit->WaitNow());
    const StepOutcome read = RunStep([&] {
        // Base scope on the empty DN reads the rootDSE, and at most one entry is taken.
        return ldap_search_ext_s(m_ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", const_cast<char**>(kRootDseAttributes),
                                 0, nullptr, nullptr, &wait, 1, &raw);
    });
    // Owned at once, so the result is freed on every return below, failures included.
    MessagePtr result(raw);
    if (read.code != LDAP_SUCCESS)
        return StepFailure("read rootDSE", read);
    LDAPMessage* entry = ldap_first_entry(m_ld, result.get());
    if (entry == nullptr)
        return LdapFailure("read rootDSE", LDAP_NO_SUCH_OBJECT);
    // The first of the two attributes that has a value wins.
    for (const char* attribute : {"defaultNamingContext", "namingContexts"}) {
        const auto values = Values(m_ld, entry, attribute);
        if (!values.empty())
            return values.front();
    }
    return LdapFailure("read rootDSE defaultNamingContext", LDAP_NO_SUCH_ATTRIBUTE);
}

LdapEntry LdapSession::ReadEntry(LDAPMessage* entry) const
{
    LdapEntry read;
    if (char* dn = ldap_get_dn(m_ld, entry); dn != nullptr) {
        read.dn = dn;
        ldap_memfree(dn);
    }
    BerElement* position = nullptr;
    for (char* name = ldap_first_attribute(m_ld, entry, &position); name != nullptr;
         name = ldap_next_attribute(m_ld, entry, position)) {
        // Attributes are keyed by the names the server sends, in any case; ValuesOf compares them
        // without regard to case.
        read.attributes[name] = Values(m_ld, entry, name);
        ldap_memfree(name);
    }
    // The attribute walk's BerElement is freed once after the loop; 0 leaves the message's buffer,
    // which MessagePtr frees.
    ber_free(position, 0);
    return read;
}

platform::Result<LdapSession::Page> LdapSession::SearchPage(const PageRequest& request, const std::string& cookie,
                                                            std::chrono::microseconds timeout,
                                                            const std::function<void(const LdapEntry&)>& onEntry)
{
    // The cookie goes out as a berval over its bytes; an empty cookie asks for the first page.
    berval sent{static_cast<ber_len_t>(cookie.size()), const_cast<char*>(cookie.data())};
    LDAPControl* control = nullptr;
    if (const int code = ldap_create_page_control(m_ld, request.pageSize, &sent, 0, &control); code != LDAP_SUCCESS)
        return LdapFailure("paged results control", code);
    LDAPControl* controls[] = {control, nullptr};
    LDAPMessage* raw = nullptr;
    timeval wait = ToTimeval(timeout);
    // Silence is cleared before each page, so only this page's waits can mark it silent.
    m_limit->ClearSilence();
    const int code = ldap_search_ext_s(m_ld, request.base.c_str(), LDAP_SCOPE_SUBTREE, request.filter.c_str(),
                                       request.names, 0, controls, nullptr, &wait, LDAP_NO_LIMIT, &raw);
    ldap_control_free(control);
    MessagePtr result(raw);
    // A page that stops coming half-way ends at the socket's bound instead.
    if (code == LDAP_TIMEOUT || (code != LDAP_SUCCESS && m_limit->Silent()))
        return Page{true, 0, {}};
    // A server that ignores the (non-critical) paging control may cut the answer at its size
    // limit: what it sent is kept, as the directory gives no more.
    if (code != LDAP_SUCCESS && code != LDAP_SIZELIMIT_EXCEEDED)
        return LdapFailure(request.what, code);
    // Entries go to onEntry as they are read, before the result is parsed, so a failure below
    // comes after they were handed on.
    Page page;
    for (LDAPMessage* entry = ldap_first_entry(m_ld, result.get()); entry != nullptr;
         entry = ldap_next_entry(m_ld, entry)) {
        onEntry(ReadEntry(entry));
        ++page.entries;
    }
    LDAPControl** rawControls = nullptr;
    int outcome = LDAP_SUCCESS;
    if (const int parsed = ldap_parse_result(m_ld, result.get(), &outcome, nullptr, nullptr, nullptr, &rawControls, 0);
        parsed != LDAP_SUCCESS)
        return LdapFailure("search result", parsed);
    ControlsPtr serverControls(rawControls);
    LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls.get(), nullptr);
    ber_int_t estimate = 0;
    berval next{0, nullptr};
    // With a size-limit answer or no usable paging response, the page has no cookie, and
    // PagedSearch ends with what it counted.
    if (code == LDAP_SIZELIMIT_EXCEEDED || response == nullptr ||
        ldap_parse_pageresponse_control(m_ld, response, &estimate, &next) != LDAP_SUCCESS)
        return page;  // a server without paging sent everything it will send
    // The cookie is copied by length, as it is binary; a null value gives an empty cookie, which
    // ends the search.
    page.nextCookie.assign(next.bv_val != nullptr ? next.bv_val : "", next.bv_len);
    ber_memfree(next.bv_val);
    return page;
}

platform::Result<int> LdapSession::PagedSearch(const std::string& base, const std::string& filter,
                                               const std::vector<std::string>& attributes, int pageSize,
                                               const SearchBounds& bounds,
                                               const std::function<void(const LdapEntry&)>& onEntry)
{
    // names points into `attributes`, which outlives the search, and ends with nullptr for
    // libldap.
    std::vector<char*> names;
    for (const std::string& attribute : attributes)
        names.push_back(const_cast<char*>(attribute.c_str()));
    names.push_back(nullptr);
    const PageRequest request{"search " + filter + " below " + base, base, filter, names.data(), pageSize};
    const auto stopped = [&](int pages, const char* why) {
        return request.what + " (" + m_uri + "): stopped after " + std::to_string(pages) + " pages, " + why;
    };
    constexpr const char* kTimeRanOut = "the time for the search ran out";
    std::string cookie;
    int count = 0;
    // Entries already passed to onEntry stay passed when a later page fails; a caller that needs
    // all or nothing collects them aside.
    for (int pages = 0;; ++pages) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(bounds.deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::microseconds::zero())
            return platform::TemporaryFailure(stopped(pages, kTimeRanOut));
        // The test comes before each new page, so at most maxPages pages are read: 10000 pages of
        // 500 entries is 5000000 entries.
        if (pages >= bounds.maxPages)
            return platform::PermanentFailure(stopped(pages, "the server offers more pages than a search may take"));
        const std::chrono::microseconds timeout = m_limit->Timeout();
        // A page waits the shorter of the time-out and the time left, and the shorter one decides
        // how a time-out is told. With 3 s left and a 10 s time-out, the page waits 3 s and reads
        // "the time for the search ran out".
        const bool deadlineFirst = left < timeout;
        auto page = SearchPage(request, cookie, deadlineFirst ? left : timeout, onEntry);
        if (!page)
            return page.Error();
        if (page.Value().timedOut) {
            if (deadlineFirst)
                return platform::TemporaryFailure(stopped(pages, kTimeRanOut));
            // A page that reached the time-out before the deadline becomes a plain LDAP time-out,
            // which LdapFailure makes temporary.
            return LdapFailure(request.what, LDAP_TIMEOUT);
        }
        count += page.Value().entries;
        // An empty cookie means the last page, and the count of all pages' entries is the result.
        if (page.Value().nextCookie.empty())
            return count;
        // The cookie names the page to come: the one just sent again would ask for the same
        // page for ever.
        if (page.Value().nextCookie == cookie)
            return platform::PermanentFailure(stopped(pages + 1, "the server sent the same paging cookie twice"));
        cookie = std::move(page.Value().nextCookie);
    }
}
