#include "directory/CActiveDirManager.h"

#include <strings.h>

#include <utility>

#include "directory/DirectoryEntryRules.h"
#include "directory/DirectoryServers.h"
#include "logging/CLogging.h"
#include "util/CUtility.h"

namespace {

const std::vector<std::string> kUserAttributes = {"name", "distinguishedName", "mail"};
const std::vector<std::string> kLookupAttributes = {"cn", "mail", "distinguishedName"};
constexpr const char* kUserFilter = "(&(objectClass=user))";

// The values of the attribute `name` (compared without regard to case, as the directory
// gives attribute names as it likes); empty when the entry has none.
const std::vector<std::string>& ValuesOf(const LdapEntry& entry, const char* name)
{
    static const std::vector<std::string> none;
    for (const auto& [attribute, values] : entry.attributes)
        if (strcasecmp(attribute.c_str(), name) == 0)
            return values;
    return none;
}

std::string FirstValueOf(const LdapEntry& entry, const char* name)
{
    const auto& values = ValuesOf(entry, name);
    return values.empty() ? std::string() : values.front();
}

// Active Directory keeps the DN as it spells it in "distinguishedName"; other servers only
// name the entry.
std::string DistinguishedNameOf(const LdapEntry& entry)
{
    std::string dn = FirstValueOf(entry, "distinguishedName");
    return dn.empty() ? entry.dn : dn;
}

}  // namespace

CActiveDirManager::CActiveDirManager(const CLogging& log, DirectorySettings settings)
    : m_log(&log), m_settings(std::move(settings))
{
}

void CActiveDirManager::Fail(const std::string& text)
{
    m_lastError = text;
    m_log->WriteOldLogEntry(LogLevelNormal, LogKindAdmin, "Directory import failed: " + text);
}

bool CActiveDirManager::LoadADSI()
{
    if (!m_settings.notice.empty())
        m_log->WriteOldLogEntry(LogLevelNormal, LogKindAdmin, "Directory import: " + m_settings.notice);
    // The time for reaching a server starts with the DNS questions that find the servers.
    m_connectDeadline = std::chrono::steady_clock::now() + m_settings.connectTime;
    auto found = DirectoryServerUris(m_settings, m_connectDeadline);
    if (!found) {
        Fail("no directory server found: " + found.Error().text);
        return false;
    }
    m_serverUris = std::move(found.Value());
    if (m_serverUris.empty())
        Fail("no directory server configured and none found in the DNS domain");
    return !m_serverUris.empty();
}

bool CActiveDirManager::Connect()
{
    const bool useTicket = HasKerberosTicket();
    const std::string connectTime = "the " + std::to_string(m_settings.connectTime.count()) + " s for reaching a server";
    // Every server tried and what stopped it, for the user to see where it ended.
    std::string causes;
    for (const std::string& uri : m_serverUris) {
        if (!causes.empty())
            causes += "; ";
        if (std::chrono::steady_clock::now() >= m_connectDeadline) {
            causes += uri + ": not tried, " + connectTime + " ran out";
            continue;
        }
        auto opened = m_session.Open(uri, m_settings.timeout, m_connectDeadline, connectTime);
        if (opened)
            opened = m_session.Bind(useTicket, m_settings.bindUser, m_settings.bindPassword);
        if (opened) {
            m_connectedUri = uri;
            return true;
        }
        causes += opened.Error().text;
    }
    Fail(causes);
    return false;
}

int CActiveDirManager::ImportADUsers(std::vector<ImportedADUsers>& users)
{
    m_lastError.clear();
    if (m_serverUris.empty() && !LoadADSI())
        return ImportNoDirectory;
    if (!Connect())
        return ImportNoDirectory;
    // Once logged in, a large directory may take its time: the search has a bound of its own.
    m_searchBounds = {m_settings.maxPages, std::chrono::steady_clock::now() + m_settings.searchTime};
    m_session.SetDeadline(m_searchBounds.deadline, "the time for the search");
    auto context = m_session.NamingContext();
    if (!context) {
        Fail(context.Error().text);
        return ImportNoNamingContext;
    }
    m_namingContext = context.Value();
    // Filled aside, so a search that breaks off between pages leaves the caller's list as it was.
    std::vector<ImportedADUsers> found;
    auto searched = m_session.PagedSearch(m_namingContext, kUserFilter, kUserAttributes, m_settings.pageSize,
                                          m_searchBounds, [&](const LdapEntry& entry) { ReadEntry(entry, found); });
    if (!searched) {
        Fail(searched.Error().text);
        return ImportDone;
    }
    m_log->WriteOldLogEntry(LogLevelNormal, LogKindAdmin,
                            "Directory import: " + std::to_string(found.size()) + " of " +
                                std::to_string(searched.Value()) + " entries below " + m_namingContext + " on " +
                                m_connectedUri + " taken");
    users = std::move(found);
    return ImportDone;
}

void CActiveDirManager::ReadEntry(const LdapEntry& entry, std::vector<ImportedADUsers>& users)
{
    const std::string name = FirstValueOf(entry, "name");
    const std::string dn = DistinguishedNameOf(entry);
    if (!IsImportedEntry(name, dn)) {
        m_log->WriteOldLogEntry(LogLevelDetail, LogKindAdmin,
                                "Directory import: " + dn + " left out (no name, no unit or an excluded unit)");
        return;
    }
    std::string mail = FirstValueOf(entry, "mail");
    if (CUtility::IsValidEmailAddress(mail) == 0)
        mail = GetADUserMail(dn);
    if (mail.empty()) {
        m_log->WriteOldLogEntry(LogLevelDetail, LogKindAdmin, "Directory import: " + dn + " left out (no mail address)");
        return;
    }
    users.push_back({mail, name});
}

std::string CActiveDirManager::GetADUserMail(const std::string& distinguishedName)
{
    const std::string commonName = FirstRdnValue(distinguishedName);
    if (m_namingContext.empty() || commonName.empty())
        return {};
    const std::string filter = "(&(objectClass=user)(cn=" + EscapeFilterValue(commonName) + "))";
    std::string mail;
    auto searched = m_session.PagedSearch(
        m_namingContext, filter, kLookupAttributes, m_settings.pageSize, m_searchBounds, [&](const LdapEntry& entry) {
            // Only the user itself may give its address, never a namesake elsewhere in the tree.
            if (!mail.empty() || strcasecmp(DistinguishedNameOf(entry).c_str(), distinguishedName.c_str()) != 0)
                return;
            for (const std::string& value : ValuesOf(entry, "mail"))
                if (CUtility::IsValidEmailAddress(value) != 0) {
                    mail = value;
                    return;
                }
        });
    return searched ? mail : std::string();
}
