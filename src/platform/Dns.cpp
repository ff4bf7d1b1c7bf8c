/*
 * Asks the resolver library for MX and SRV records and reads the local DNS domain from the
 * resolver configuration. A lookup runs Query, then ForEachAnswer, then a parser. Query opens a
 * fresh ResolverState, applies the time-out and any given name server, sends one question and
 * turns resolver errors into Temporary or Permanent failures. ForEachAnswer walks the answer
 * section and hands each record of the wanted type to a callback, and ParseMxAnswer or
 * ParseSrvAnswer builds and sorts the records. Calls share no resolver state, as each Query owns
 * its own.
 */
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
#include <functional>
#include <sstream>

#include "platform/AsciiText.h"
#include "platform/SystemRoot.h"

namespace platform {

namespace {

// res_nquery waits `retrans` seconds for the first try and twice that for the second, so two
// tries fit into the time-out when it holds three periods.
void ApplyTimeout(res_state state, std::chrono::milliseconds timeout)
{
    // Rounds up to whole seconds, at least one: 2500 ms gives (2500 + 999) / 1000 = 3 s, and 0 ms
    // or a negative time-out gives 1 s.
    const long long seconds = std::max<long long>(1, (timeout.count() + 999) / 1000);
    // From 3 s on, two tries: 10 s gives retrans 3, so the tries wait 3 and 6 s, 9 s in all,
    // within the 10.
    if (seconds >= 3) {
        state->retry = 2;
        state->retrans = static_cast<int>(seconds / 3);
    } else {
        // Under 3 s there is one try, and it waits the whole time-out.
        state->retry = 1;
        state->retrans = static_cast<int>(seconds);
    }
}

Result<void> ApplyNameServer(res_state state, const NameServer& server)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port));
    // A port outside 1..65535, or an address that is not IPv4 text, is a Permanent failure, and
    // the state is left untouched.
    if (server.port < 1 || server.port > 65535 || inet_pton(AF_INET, server.address.c_str(), &address.sin_addr) != 1)
        return PermanentFailure("bad name server address " + server.address + ":" + std::to_string(server.port));
    // Only the first slot is filled and the count set to one, so the configured servers are not
    // asked; rotation is turned off with it.
    state->nsaddr_list[0] = address;
    state->nscount = 1;
    state->options &= ~RES_ROTATE;
    return {};
}

// Owns one resolver state for one question, so calls on different threads never share one.
class ResolverState {
public:
    // res_ninit is handed an all-zero state.
    ResolverState() { std::memset(&m_state, 0, sizeof m_state); }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;
    ~ResolverState()
    {
        // Only a state that res_ninit opened is closed; a failed Open leaves m_open false.
        if (m_open)
            res_nclose(&m_state);
    }

    Result<void> Open(const DnsOptions& options)
    {
        if (res_ninit(&m_state) != 0)
            return TemporaryFailure("the resolver could not be initialised");
        // Set before the options are applied, so the destructor closes the state even when
        // ApplyNameServer fails.
        m_open = true;
        ApplyTimeout(&m_state, options.timeout);
        // A bad name server fails the Open, and Query returns that failure without asking
        // anything.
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

// Maps the resolver's h_errno to a failure: only HOST_NOT_FOUND is Permanent. For TRY_AGAIN the
// errno left by the query tells a server that never answered (time-out, refused) from one that
// answered SERVFAIL; any other code is Temporary and shown by its number.
Failure QueryFailure(const char* type, std::string_view domain, int resolverError, int systemError,
                     const DnsOptions& options)
{
    const std::string subject = std::string(type) + " query for " + std::string(domain) + ": ";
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

// Splits a line at runs of white space; a blank line gives no words.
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

// Hands the data and the expanded host name of each answer record of `type` in `reply` to
// `take`; the name stands `nameOffset` bytes into the record's data. Records of other types
// are passed over.
Result<void> ForEachAnswer(const unsigned char* reply, int length, ns_type type, const char* typeName,
                           std::size_t nameOffset, const std::function<void(const unsigned char*, const char*)>& take)
{
    // A reply whose header cannot be parsed fails the whole walk before any record is read.
    ns_msg message;
    if (ns_initparse(reply, length, &message) != 0)
        return PermanentFailure("malformed DNS reply");
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0)
            return PermanentFailure("malformed record in DNS reply");
        if (ns_rr_type(record) != type)
            continue;
        // The data must hold the fixed fields before the name plus at least one byte of it: 2
        // bytes of preference for MX, 6 bytes of priority, weight and port for SRV.
        if (ns_rr_rdlen(record) < nameOffset + 1)
            return PermanentFailure(std::string("malformed ") + typeName + " record in DNS reply");
        const unsigned char* data = ns_rr_rdata(record);
        char host[NS_MAXDNAME];
        // The name may be compressed, pointing elsewhere in the message, so it is expanded against
        // the whole reply into a buffer of NS_MAXDNAME.
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + nameOffset, host, sizeof host) < 0)
            return PermanentFailure(std::string("malformed ") + typeName + " host name in DNS reply");
        // A failure in any later record ends the walk with that failure, and the parsers then drop
        // what they had collected.
        take(data, host);
    }
    return {};
}

}  // namespace

Result<std::vector<MxRecord>> ParseMxAnswer(const unsigned char* reply, int length)
{
    std::vector<MxRecord> records;
    // The preference is the first 16 bits of the record's data, in network order, which ns_get16
    // reads.
    auto read = ForEachAnswer(reply, length, ns_t_mx, "MX", 2, [&](const unsigned char* data, const char* host) {
        records.push_back({static_cast<unsigned short>(ns_get16(data)), host});
    });
    if (!read)
        return read.Error();
    // A stable sort, so equal preferences keep the answer's order: (10 b, 5 a, 10 c) becomes (5 a,
    // 10 b, 10 c).
    std::stable_sort(records.begin(), records.end(),
                     [](const MxRecord& a, const MxRecord& b) { return a.preference < b.preference; });
    return records;
}

namespace {

// The answer to a question of `type` for `domain`, cut to its length; empty when the domain
// exists without records of that type (an answer, not a failure).
Result<std::vector<unsigned char>> Query(const char* typeName, ns_type type, std::string_view domain,
                                         const DnsOptions& options, MxLookupStatus* status)
{
    // Reset first, so the caller's status tells only of this call.
    if (status != nullptr)
        status->resolverError = 0;
    // An embedded NUL would cut the name short once it passes through c_str, so it is refused like
    // an empty domain.
    if (domain.empty() || domain.find('\0') != std::string_view::npos)
        return PermanentFailure(std::string(typeName) + " query: no domain");
    ResolverState resolver;
    if (auto opened = resolver.Open(options); !opened)
        return opened.Error();

    // Room for the largest DNS message.
    std::vector<unsigned char> reply(NS_MAXMSG);
    // Cleared so QueryFailure sees only an errno this query set.
    errno = 0;
    const int length = res_nquery(resolver.Get(), std::string(domain).c_str(), ns_c_in, type, reply.data(),
                                  static_cast<int>(reply.size()));
    if (length < 0) {
        const int resolverError = resolver.Get()->res_h_errno;
        // NO_DATA means the domain exists without records of this type: an empty answer, and the
        // status stays 0.
        if (resolverError == NO_DATA)
            return std::vector<unsigned char>{};
        if (status != nullptr)
            status->resolverError = resolverError;
        return QueryFailure(typeName, domain, resolverError, errno, options);
    }
    // The min keeps the vector no longer than the buffer, whatever length is reported.
    reply.resize(static_cast<std::size_t>(std::min(length, static_cast<int>(reply.size()))));
    return reply;
}

Result<std::vector<SrvRecord>> ParseSrvAnswer(const std::vector<unsigned char>& reply)
{
    std::vector<SrvRecord> records;
    auto read = ForEachAnswer(reply.data(), static_cast<int>(reply.size()), ns_t_srv, "SRV", 6,
                              [&](const unsigned char* data, const char* host) {
                                  records.push_back({static_cast<unsigned short>(ns_get16(data)),
                                                     static_cast<unsigned short>(ns_get16(data + 2)),
                                                     static_cast<unsigned short>(ns_get16(data + 4)), host});
                              });
    if (!read)
        return read.Error();
    // Priority ascending, then weight descending: (10,5), (0,1), (10,60) become (0,1), (10,60),
    // (10,5).
    std::stable_sort(records.begin(), records.end(), [](const SrvRecord& a, const SrvRecord& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    return records;
}

}  // namespace

Result<std::vector<MxRecord>> LookupMx(std::string_view domain, const DnsOptions& options, MxLookupStatus* status)
{
    auto reply = Query("MX", ns_t_mx, domain, options, status);
    if (!reply)
        return reply.Error();
    // An empty reply is the NO_DATA case from Query, so there is nothing to parse.
    if (reply.Value().empty())
        return std::vector<MxRecord>{};
    return ParseMxAnswer(reply.Value().data(), static_cast<int>(reply.Value().size()));
}

Result<std::vector<SrvRecord>> LookupSrv(std::string_view name, const DnsOptions& options)
{
    // The status is read to tell NXDOMAIN, which becomes an empty list below, from other failures.
    MxLookupStatus status;
    auto reply = Query("SRV", ns_t_srv, name, options, &status);
    // A service nobody offers under that name is no failure of the question.
    if (!reply && status.resolverError == HOST_NOT_FOUND)
        return std::vector<SrvRecord>{};
    if (!reply)
        return reply.Error();
    if (reply.Value().empty())
        return std::vector<SrvRecord>{};
    return ParseSrvAnswer(reply.Value());
}

std::string DnsDomainFromResolverConf(std::string_view text)
{
    std::string domain;
    std::string search;
    std::istringstream lines{std::string(text)};
    // Later lines overwrite earlier ones, and a domain line wins over any search line in either
    // order: "search a.example b.example" followed by "domain C.Example" gives "c.example". Lines
    // of fewer than two words are passed over.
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
    // The path is resolved under the configured system root.
    std::ifstream file(UnderRoot("/etc/resolv.conf"));
    // A missing or unreadable file gives an empty domain, not a failure.
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return DnsDomainFromResolverConf(text.str());
}

}  // namespace platform
