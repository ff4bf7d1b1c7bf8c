#include "platform/Dns.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/AsciiText.h"
#include "platform/SystemRoot.h"

namespace platform {

namespace {

// res_nquery waits `retrans` seconds for the first try and twice that for the second, so two
// tries fit into the time-out when it holds three periods.
void ApplyTimeout(res_state state, std::chrono::milliseconds timeout)
{
    const long long seconds = std::max<long long>(1, (timeout.count() + 999) / 1000);
    if (seconds >= 3) {
        state->retry = 2;
        state->retrans = static_cast<int>(seconds / 3);
    } else {
        state->retry = 1;
        state->retrans = static_cast<int>(seconds);
    }
}

Result<void> ApplyNameServer(res_state state, const NameServer& server)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port));
    if (server.port < 1 || server.port > 65535 || inet_pton(AF_INET, server.address.c_str(), &address.sin_addr) != 1)
        return PermanentFailure("bad name server address " + server.address + ":" + std::to_string(server.port));
    state->nsaddr_list[0] = address;
    state->nscount = 1;
    state->options &= ~RES_ROTATE;
    return {};
}

// Owns one resolver state for one question, so calls on different threads never share one.
class ResolverState {
public:
    ResolverState() { std::memset(&m_state, 0, sizeof m_state); }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;
    ~ResolverState()
    {
        if (m_open)
            res_nclose(&m_state);
    }

    Result<void> Open(const DnsOptions& options)
    {
        if (res_ninit(&m_state) != 0)
            return TemporaryFailure("the resolver could not be initialised");
        m_open = true;
        ApplyTimeout(&m_state, options.timeout);
        if (options.server)
            return ApplyNameServer(&m_state, *options.server);
        return {};
    }

    res_state Get() { return &m_state; }

private:
    struct __res_state m_state;
    bool m_open = false;
};

std::string ServerText(const DnsOptions& options)
{
    if (!options.server)
        return "the configured name servers";
    return options.server->address + ":" + std::to_string(options.server->port);
}

Failure QueryFailure(std::string_view domain, int resolverError, int systemError, const DnsOptions& options)
{
    const std::string subject = "MX query for " + std::string(domain) + ": ";
    switch (resolverError) {
    case HOST_NOT_FOUND:
        return PermanentFailure(subject + "the domain does not exist (NXDOMAIN)");
    case TRY_AGAIN:
        if (systemError == ETIMEDOUT || systemError == ECONNREFUSED)
            return TemporaryFailure(subject + "no answer from " + ServerText(options));
        return TemporaryFailure(subject + "the name server failed (SERVFAIL)");
    default:
        return TemporaryFailure(subject + "the name server refused or could not answer (" +
                                std::to_string(resolverError) + ")");
    }
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string ToLowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
    return text;
}

}  // namespace

Result<std::vector<MxRecord>> ParseMxAnswer(const unsigned char* reply, int length)
{
    ns_msg message;
    if (ns_initparse(reply, length, &message) != 0)
        return PermanentFailure("malformed DNS reply");
    std::vector<MxRecord> records;
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0)
            return PermanentFailure("malformed record in DNS reply");
        if (ns_rr_type(record) != ns_t_mx)
            continue;
        if (ns_rr_rdlen(record) < 3)
            return PermanentFailure("malformed MX record in DNS reply");
        const unsigned char* data = ns_rr_rdata(record);
        char host[NS_MAXDNAME];
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 2, host, sizeof host) < 0)
            return PermanentFailure("malformed MX host name in DNS reply");
        records.push_back({static_cast<unsigned short>(ns_get16(data)), host});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const MxRecord& a, const MxRecord& b) { return a.preference < b.preference; });
    return records;
}

Result<std::vector<MxRecord>> LookupMx(std::string_view domain, const DnsOptions& options, MxLookupStatus* status)
{
    if (status != nullptr)
        status->resolverError = 0;
    if (domain.empty() || domain.find('\0') != std::string_view::npos)
        return PermanentFailure("MX query: no domain");
    ResolverState resolver;
    if (auto opened = resolver.Open(options); !opened)
        return opened.Error();

    std::vector<unsigned char> reply(NS_MAXMSG);
    errno = 0;
    const int length = res_nquery(resolver.Get(), std::string(domain).c_str(), ns_c_in, ns_t_mx, reply.data(),
                                  static_cast<int>(reply.size()));
    if (length < 0) {
        const int resolverError = resolver.Get()->res_h_errno;
        // An existing domain without MX records is an answer, not a failure.
        if (resolverError == NO_DATA)
            return std::vector<MxRecord>{};
        if (status != nullptr)
            status->resolverError = resolverError;
        return QueryFailure(domain, resolverError, errno, options);
    }
    return ParseMxAnswer(reply.data(), std::min(length, static_cast<int>(reply.size())));
}

std::string DnsDomainFromResolverConf(std::string_view text)
{
    std::string domain;
    std::string search;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.size() < 2)
            continue;
        if (words[0] == "domain")
            domain = words[1];
        else if (words[0] == "search")
            search = words.back();  // a search list counts by its last element
    }
    return ToLowerAscii(domain.empty() ? search : domain);
}

std::string LocalDnsDomain()
{
    std::ifstream file(UnderRoot("/etc/resolv.conf"));
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return DnsDomainFromResolverConf(text.str());
}

}  // namespace platform
