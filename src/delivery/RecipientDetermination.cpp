/*
 * Fills a domain account's destination list from a parsed mail. CandidatesOf gathers candidate
 * addresses, without duplicates, from the mail's headers; Accept judges each one against the
 * account's domains and members; DetermineRecipients appends each accepted address with its member
 * index, in candidate order. SplitAddressList writes one detail line to the send log and parses
 * the list.
 */
#include "delivery/RecipientDetermination.h"

#include <algorithm>
#include <optional>

#include "config/AddressLists.h"
#include "delivery/DeliveryLog.h"
#include "util/Text.h"

namespace {

using kvSpamScanFramework::CMessage;

UniqueAddresses CandidatesOf(const CMessage& message, const CAccounts& account, const CLogging& log)
{
    UniqueAddresses candidates;
    if (message.m_pRootPart) {
        const kvSpamScanFramework::_MimeHeaderLine* rcpt = message.m_pRootPart->FindHeader(kvSpamScanFramework::HeaderTelmoraRcpt);
        // A non-empty HeaderTelmoraRcpt value is the whole candidate list: no other header is
        // read.
        if (rcpt && !rcpt->value.empty()) {
            SplitAddressList(std::string(rcpt->value), candidates, log);
            return candidates;
        }
    }
    for (const kvSpamScanFramework::_MessageHeader& header : message.m_headers) {
        // Headers with preparsed 0 are not address sources here.
        if (header.preparsed == 0)
            continue;
        if (util::EqualsNoCase(header.name, "RECEIVED")) {
            // Received lines name relays and other domains too: only the account's own count.
            for (const std::string& domain : account.m_destinations)
                CollectDomainAddresses(domain, header.value, candidates);
        } else {
            SplitAddressList(header.value, candidates, log);
        }
    }
    return candidates;
}

bool IsDomainOf(const CAccounts& account, const std::string& domain)
{
    // Matches the account's destinations ignoring case, or its non-empty destreplace.
    if (util::ContainsNoCase(account.m_destinations, domain))
        return true;
    return !account.destreplace.empty() && util::EqualsNoCase(account.destreplace, domain);
}

int MemberIndexOf(const CAccounts& account, const std::string& address)
{
    for (size_t i = 0; i < account.m_members.size(); ++i)
        if (util::EqualsNoCase(account.m_members[i]->EMAIL, address))
            return static_cast<int>(i);
    return -1;
}

// The member index to record for an accepted candidate, or nothing when it is rejected.
std::optional<int> Accept(const CAccounts& account, const std::string& candidate)
{
    // A non-domain account accepts every candidate, with member index -1.
    if (account.m_bDomainAccount == 0)
        return -1;
    const size_t at = candidate.find('@');
    const std::string domain = at == std::string::npos ? candidate : candidate.substr(at + 1);
    if (!IsDomainOf(account, domain))
        return std::nullopt;
    const int member = MemberIndexOf(account, candidate);
    // A non-member is accepted only under allowanonymous, carrying MemberIndexOf's -1.
    if (member >= 0 || account.allowanonymous != 0)
        return member;
    return std::nullopt;
}

}  // namespace

int DetermineRecipients(CMessage* message, const CAccounts* account, const CLogging& log)
{
    if (message == nullptr || account == nullptr)
        return 0;
    const UniqueAddresses candidates = CandidatesOf(*message, *account, log);
    for (const std::string& candidate : candidates.List()) {
        const std::optional<int> member = Accept(*account, candidate);
        if (!member)
            continue;
        kvSpamScanFramework::_MessageDestinations destination;
        destination.address = candidate;
        destination.memberIndex = *member;
        message->m_destinations.push_back(std::move(destination));
    }
    // Entries from before the call count too, so this can be 1 when no candidate was accepted.
    return message->m_destinations.empty() ? 0 : 1;
}

std::string SplitAddressList(const std::string& text, UniqueAddresses& addresses, const CLogging& log)
{
    LogSend(log, "Outbound addresslist len " + std::to_string(text.size()) + " " + text, LogLevelDetail);
    ParseAddressList(text, addresses);
    return {};
}
