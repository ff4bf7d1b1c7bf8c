// CMasterConfig: the header list, mailing lists and the attachment-type rule.
#include <algorithm>

#include "config/CMasterConfig.h"
#include "config/RecipientHeaders.h"
#include "platform/Invariant.h"
#include "util/Text.h"
#include "util/UnicodeCase.h"

namespace {

// The recipient headers the parsed mail looks at unless the user enables more.
bool IsEnabledByDefault(std::string_view header)
{
    // Only these three start enabled; every other header of kRecipientHeaders is added disabled by
    // SetDefaultPreparsedHeaders.
    return util::EqualsNoCase(header, "TO") || util::EqualsNoCase(header, "CC") || util::EqualsNoCase(header, "BCC");
}

// Whether `types` holds `type`, case ignored in any script.
bool ListsType(const std::vector<std::string>& types, std::string_view type)
{
    // The wanted type is lowered once and each entry is lowered again on every call, so "EXE"
    // matches a stored "exe"; an empty list matches nothing.
    const std::string wanted = util::ToLowerAnyScript(type);
    return std::any_of(types.begin(), types.end(),
                       [&wanted](const std::string& entry) { return util::ToLowerAnyScript(entry) == wanted; });
}

}  // namespace

int CMasterConfig::AddPreparsedHeader(const CustomPreparsed& entry)
{
    // Disabled entries count too, so a disabled "To" already listed keeps a new "TO" out and keeps
    // its flag.
    const bool known = std::any_of(m_preparsed.begin(), m_preparsed.end(), [&](const CustomPreparsed& existing) {
        return util::EqualsNoCase(existing.header, entry.header);
    });
    if (known)
        return 0;
    m_preparsed.push_back(entry);
    return 1;
}

int CMasterConfig::IsPreparsedHeader(std::string_view name) const
{
    return std::any_of(m_preparsed.begin(), m_preparsed.end(),
                       [&](const CustomPreparsed& entry) {
                           // A matching entry that is disabled does not count, so a listed but
                           // disabled header gives 0.
                           return entry.enabled && util::EqualsNoCase(entry.header, name);
                       })
               ? 1
               : 0;
}

void CMasterConfig::SetDefaultPreparsedHeaders()
{
    for (const char* header : kRecipientHeaders)
        (void)AddPreparsedHeader({IsEnabledByDefault(header) ? 1 : 0, header, 1});
}

MailingList* CMasterConfig::AddMailingList(const std::string& name)
{
    auto* list = new MailingList;
    list->name = name;
    // Walking a pointer to the link itself lets an empty chain and a long one be appended the same
    // way; each append walks the whole chain. Names are not checked for duplicates, and
    // FindMailingList then returns the earlier one.
    MailingList** tail = &m_mailingLists;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = list;
    return list;
}

void CMasterConfig::AddMailingListAddress(const std::string& address, MailingList* list)
{
    INVARIANT(list != nullptr);
    auto* entry = new MailingListAddress;
    entry->address = address;
    // Same tail walk as AddMailingList; count only grows here, so it stays equal to the number of
    // linked addresses when entries are added only through this method.
    MailingListAddress** tail = &list->first;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = entry;
    ++list->count;
}

MailingList* CMasterConfig::FindMailingList(std::string_view name) const
{
    // Only the query is trimmed: a stored name with surrounding spaces does not match.
    const std::string wanted = util::Trim(name);
    for (MailingList* list = m_mailingLists; list != nullptr; list = list->next)
        if (util::EqualsNoCase(list->name, wanted))
            return list;
    return nullptr;
}

bool CMasterConfig::IsAttachmentTypeBlocked(std::string_view type) const
{
    // In this mode m_badTypes is not consulted; with an empty m_goodTypes every type is blocked.
    if (ScanAllExceptGoods)
        return !IsGoodAttachmentType(type);
    return IsBadAttachmentType(type);
}

bool CMasterConfig::IsGoodAttachmentType(std::string_view type) const
{
    return ListsType(m_goodTypes, type);
}

bool CMasterConfig::IsBadAttachmentType(std::string_view type) const
{
    return ListsType(m_badTypes, type);
}

const std::string& CMasterConfig::AttachmentRuleFault() const
{
    // A spam-lists fault wins over an attachment-lists fault because it leaves no lists at all.
    return m_spamListsFault.empty() ? m_attachmentListsFault : m_spamListsFault;
}
