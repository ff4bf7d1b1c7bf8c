/*
 * Owns the accounts, SMTP servers, routing templates and rules and the mailing lists, and answers
 * lookups over them: accounts by name or by receiving address, the default server and postmaster,
 * and whether active rules reach the spam lists. Lookups by name ignore case and return the first
 * match. The mailing lists form a linked chain of raw pointers that FreeMailingLists deletes node
 * by node; the destructor also zeroes the task and SQL Server credentials.
 */
#include "config/CMasterConfig.h"

#include <algorithm>

#include "platform/PathComponent.h"
#include "platform/SecureClear.h"
#include "util/Text.h"

CMasterConfig::CMasterConfig()
{
    // The copies start equal to the default values of the two mail-size settings.
    m_bMailSizeOnCopy = m_bMailSizeOn;
    m_nMailSizeKBCopy = m_nMailSizeKB;
}

CMasterConfig::~CMasterConfig()
{
    platform::SecureClear(TaskUser);
    platform::SecureClear(TaskPassword);
    platform::SecureClear(SqlServerPassword);
    m_accounts.clear();  // each account frees its members
    m_nAccounts = 0;
    m_goodTypes.clear();
    m_routingTemplates.clear();
    m_routingRules.clear();
    m_preparsed.clear();
    m_smtpServers.clear();
    m_editConditions.clear();
    m_editConditionValues.clear();
    FreeMailingLists();
}

platform::Result<CAccounts*> CMasterConfig::AddAccount(const std::string& name)
{
    // The name becomes part of the account's spool folder path (data folder followed by the name),
    // so it must be a valid path component.
    if (auto check = platform::CheckPathComponent(name); !check)
        return platform::PermanentFailure("invalid account name '" + name + "': " + check.Error().text);
    m_accounts.push_back(std::make_unique<CAccounts>(name, *this));
    // Kept equal to the size of the list after every addition.
    m_nAccounts = static_cast<int>(m_accounts.size());
    // The pointer stays owned by m_accounts and is valid while that account stays in the list.
    return m_accounts.back().get();
}

CAccounts* CMasterConfig::FindAccountByName(const std::string& name) const
{
    for (const auto& account : m_accounts)
        if (util::EqualsNoCase(account->m_strName, name))
            return account.get();
    return nullptr;
}

static bool AccountReceivesFor(const CAccounts& account, const std::string& address, const std::string& domain)
{
    if (!account.m_bDomainAccount)
        return util::EqualsNoCase(account.dest, address);
    if (account.dest.find('@') == std::string::npos)
        return util::EqualsNoCase(account.dest, address) || util::EqualsNoCase(account.dest, domain);
    return util::EqualsNoCase(account.dest, domain);
}

CAccounts* CMasterConfig::FindAccountForAddress(const std::string& address) const
{
    const size_t at = address.find('@');
    // Without an '@' the whole text counts as the domain.
    const std::string domain = at == std::string::npos ? address : address.substr(at + 1);
    for (const auto& account : m_accounts) {
        if (account->servertype == ServerTypeSpop3)
            continue;
        if (AccountReceivesFor(*account, address, domain))
            return account.get();
    }
    return nullptr;
}

const CSMTPConfig* CMasterConfig::GetDefaultSMTPServer() const
{
    const int index = FindFirstDefaultServer(m_smtpServers);
    return index < 0 ? nullptr : &m_smtpServers[static_cast<size_t>(index)];
}

std::string CMasterConfig::NoticePostmaster() const
{
    if (const CSMTPConfig* server = GetDefaultSMTPServer(); server && !server->Postmaster.empty())
        return server->Postmaster;
    if (!m_smtpServers.empty() && !m_smtpServers.front().Postmaster.empty())
        return m_smtpServers.front().Postmaster;
    return "postmaster@localhost";
}

int CMasterConfig::FindSMTPServerIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_smtpServers.size(); ++i)
        if (util::EqualsNoCase(m_smtpServers[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

int CMasterConfig::HasActiveHeaderRules() const
{
    for (const MailRoutingRule& rule : m_routingRules)
        if (rule.Active && !rule.ConditionAttributeData.empty() && rule.ConditionAttributeData.front().Type != MailBody)
            return 1;
    return 0;
}

// A rule whose judging can reach a condition on a list of the spam-lists file: active, with an
// active template whose distribution type `acts`.
bool CMasterConfig::HasActiveListRule(bool (*acts)(int distributionType)) const
{
    for (const MailRoutingRule& rule : m_routingRules) {
        const CMailRoutingTemplate* routingTemplate = rule.FindTemplate(m_routingTemplates);
        // Inactive rules, rules whose template is missing and inactive templates cannot reach any
        // list.
        if (!rule.Active || routingTemplate == nullptr || !routingTemplate->Active)
            continue;
        if (!acts(routingTemplate->DistributionType))
            continue;
        if (std::any_of(rule.ConditionAttributeData.begin(), rule.ConditionAttributeData.end(), UsesSpamList))
            return true;
    }
    return false;
}

bool CMasterConfig::DeliveryUsesSpamLists() const
{
    // Extracting attachments makes delivery use the spam lists even when no rule does.
    return ExtractAttachments != 0 || HasActiveListRule(ActsAtDelivery);
}

// Before a download only a MailNotPull rule changes anything: one on a list could keep a mail
// on the server, the others are judged and logged only.
bool CMasterConfig::HeaderRulesUseSpamLists() const
{
    // Without an active header rule nothing is judged before the download, so the lists are not
    // needed there.
    return HasActiveHeaderRules() != 0 &&
           HasActiveListRule([](int distributionType) { return distributionType == MailNotPull; });
}

void CMasterConfig::FreeMailingLists()
{
    // The two current pointers are cleared first so they cannot point into nodes about to be
    // deleted.
    m_pCurrentMailingList = nullptr;
    m_pCurrentListAddress = nullptr;
    while (m_mailingLists != nullptr) {
        MailingList* list = m_mailingLists;
        // The next node is read before the current one is deleted; each address chain is freed
        // before its list.
        m_mailingLists = list->next;
        while (list->first != nullptr) {
            MailingListAddress* address = list->first;
            list->first = address->next;
            delete address;
        }
        delete list;
    }
}
