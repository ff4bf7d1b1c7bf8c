/*
 * Edits the configuration's list of SMTP servers one server at a time. The selected server's
 * fields are copied into m_rows, edited there and written back by CommitSettings; m_nCurrent is
 * that server's index, or -1 when none is shown. Selection, adding and the connection test commit
 * first, so edits to the shown server are kept. The handlers keep at most one default server, and
 * removal renumbers the accounts' m_nSmtpServer indices.
 */
#include "console/model/CSmtpServersPage.h"

#include "config/CMasterConfig.h"
#include "console/model/ConsoleServices.h"
#include "console/model/PropertyRows.h"
#include "net/CSMTPException.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/Text.h"

namespace console {

namespace {

SmtpServerRows RowsOf(const CSMTPConfig& server)
{
    // AuthMethodTexts' positions are the stored method values; a value outside the CRAM MD5 to
    // NTLM range shows as position 0.
    const std::vector<std::string> methods = CSmtpServersPage::AuthMethodTexts();
    const bool known = server.AuthMethod >= SmtpAuthCramMd5 && server.AuthMethod <= SmtpAuthNtlm;
    SmtpServerRows rows;
    rows.name = server.Name;
    rows.defaultServer = server.DefaultServer != 0;
    rows.postmaster = server.Postmaster;
    rows.host = server.Host;
    rows.port = server.Port;
    rows.ssl = server.UseSSL != 0;
    rows.timeout = server.Timeout;
    rows.authMethod = methods[known ? static_cast<size_t>(server.AuthMethod) : 0];
    rows.user = server.User;
    rows.password = server.Pass;
    rows.retries = server.smtpretries;
    rows.sendFromPostmaster = server.sendfrompm != 0;
    rows.notify = server.SendNotificationsToPM != 0;
    rows.notifySmtp = server.SMTP != 0;
    rows.notifyPop3 = server.POP3 != 0;
    // The test row is reset each time a server is shown, so an old result never carries over.
    rows.testValue = platform::LoadString(string_id::kClickToVerify);
    rows.testColour = kConnectionTestUntested;
    return rows;
}

// The stored method of a row text; none for a text that is no method (the record keeps its own).
std::optional<int> AuthMethodOf(const std::string& text)
{
    const std::vector<std::string> methods = CSmtpServersPage::AuthMethodTexts();
    // Case-insensitive match; the position found is the value CommitSettings stores.
    for (size_t method = 0; method < methods.size(); ++method)
        if (util::EqualsNoCase(methods[method], text))
            return static_cast<int>(method);
    return std::nullopt;
}
}  // namespace

CSmtpServersPage::CSmtpServersPage(CMasterConfig& config, StatusPane& statusPane, ConsoleBackend& backend)
    : CFormViewEx(config), m_statusPane(statusPane), m_backend(backend)
{
}

std::vector<std::string> CSmtpServersPage::AuthMethodTexts()
{
    return {platform::LoadString(string_id::kNone), "CRAM MD5", "AUTH LOGIN", "AUTH PLAIN", "NTLM"};
}

std::vector<std::string> CSmtpServersPage::ServerNames() const
{
    std::vector<std::string> names;
    for (const CSMTPConfig& server : Config().m_smtpServers)
        names.push_back(server.Name);
    return names;
}

int CSmtpServersPage::ServerCount() const
{
    return static_cast<int>(Config().m_smtpServers.size());
}

CSMTPConfig& CSmtpServersPage::CurrentServer()
{
    // Precondition: m_nCurrent is a valid index; callers check or set it first.
    return Config().m_smtpServers[static_cast<size_t>(m_nCurrent)];
}

void CSmtpServersPage::Fill()
{
    // Opens on the first default server, or on no server when none is marked.
    const int index = FindFirstDefaultServer(Config().m_smtpServers);
    if (index >= 0)
        ShowServer(index);
    else
        ShowNoServer();
}

void CSmtpServersPage::ShowServer(int index)
{
    m_nCurrent = index;
    m_rows = RowsOf(CurrentServer());
}

void CSmtpServersPage::ShowNoServer()
{
    m_nCurrent = -1;
    m_rows.reset();
}

bool CSmtpServersPage::UserAndPasswordEnabled() const
{
    // User and password are editable unless the method text is the none text; with no server
    // shown, false.
    return m_rows && !util::EqualsNoCase(m_rows->authMethod, platform::LoadString(string_id::kNone));
}

void CSmtpServersPage::CommitSettings()
{
    // Nothing is shown, or the index went stale, so there is nothing to write back.
    if (!m_rows || m_nCurrent < 0 || m_nCurrent >= ServerCount())
        return;
    CSMTPConfig& server = CurrentServer();
    server.Name = m_rows->name;
    server.DefaultServer = m_rows->defaultServer ? 1 : 0;
    server.Postmaster = m_rows->postmaster;
    server.Host = m_rows->host;
    server.Port = m_rows->port;
    server.UseSSL = m_rows->ssl ? 1 : 0;
    server.Timeout = m_rows->timeout;
    // An unknown text leaves the record's method unchanged.
    if (const std::optional<int> method = AuthMethodOf(m_rows->authMethod))
        server.AuthMethod = *method;
    server.User = m_rows->user;
    server.Pass = m_rows->password;
    server.SendNotificationsToPM = m_rows->notify ? 1 : 0;
    server.SMTP = m_rows->notifySmtp ? 1 : 0;
    server.POP3 = m_rows->notifyPop3 ? 1 : 0;
    server.smtpretries = m_rows->retries;
    server.sendfrompm = m_rows->sendFromPostmaster ? 1 : 0;
}

void CSmtpServersPage::OnPropertyChanged(const std::string& property)
{
    // The default flag is fixed up before the page is marked modified.
    if (property == kDefaultServer)
        OnDefaultServerChanged();
    MarkModified();
}

void CSmtpServersPage::OnDefaultServerChanged()
{
    if (!m_rows || m_nCurrent < 0)
        return;
    std::vector<CSMTPConfig>& servers = Config().m_smtpServers;
    // Unticking is undone by copying back the stored flag.
    if (!m_rows->defaultServer) {
        // A server stops being the default only when another one becomes it.
        m_rows->defaultServer = servers[static_cast<size_t>(m_nCurrent)].DefaultServer != 0;
        return;
    }
    // The former default is cleared first; when it is the current server, the next line sets it
    // again.
    if (const int former = FindFirstDefaultServer(servers); former >= 0)
        servers[static_cast<size_t>(former)].DefaultServer = 0;
    servers[static_cast<size_t>(m_nCurrent)].DefaultServer = 1;
}

void CSmtpServersPage::OnSelectionChanged(int index)
{
    // Commits the old selection before m_nCurrent changes, so its edits go to the right record.
    CommitSettings();
    if (index < 0 || index >= ServerCount())
        ShowNoServer();
    else
        ShowServer(index);
}

void CSmtpServersPage::OnItemRemoved(int index)
{
    if (index < 0 || index >= ServerCount())
        return;
    // Cleared before the erase so m_nCurrent never points at a shifted entry.
    ShowNoServer();
    RemoveServer(index);
    MarkModified();
}

void CSmtpServersPage::RemoveServer(int index)
{
    std::vector<CSMTPConfig>& servers = Config().m_smtpServers;
    const bool wasDefault = servers[static_cast<size_t>(index)].DefaultServer != 0;
    const std::string name = servers[static_cast<size_t>(index)].Name;
    servers.erase(servers.begin() + index);
    // One server stays the default while any is left.
    if (wasDefault && !servers.empty() && FindFirstDefaultServer(servers) < 0)
        servers.front().DefaultServer = 1;
    std::string cleared;
    for (const auto& account : Config().m_accounts) {
        // Accounts refer to servers by position: removing index 1 from three servers sets accounts
        // on 1 to -1 and moves those on 2 to 1.
        if (account->m_nSmtpServer == index) {
            account->m_nSmtpServer = -1;
            cleared += (cleared.empty() ? "" : ", ") + account->m_strName;
        } else if (account->m_nSmtpServer > index) {
            --account->m_nSmtpServer;
        }
    }
    if (!cleared.empty())
        m_backend.Log(LogKindAdmin, "SMTP server '" + name + "' removed; these accounts now use the default SMTP server: " +
                                        cleared);
}

void CSmtpServersPage::OnItemRenamed(int index)
{
    // The index must be valid in the list control; the record's Name is updated only at the next
    // commit.
    if (m_list == nullptr || index < 0 || index >= m_list->Count())
        return;
    // The server's Name follows at the next commit; accounts keep it by its position.
    if (m_rows && index == m_nCurrent)
        m_rows->name = m_list->Text(index);
    MarkModified();
}

void CSmtpServersPage::OnItemAdded(int index)
{
    // Whatever the list position, the new server is appended at the end of the configuration list.
    if (m_list == nullptr || index < 0 || index > ServerCount() || index >= m_list->Count())
        return;
    CommitSettings();
    CSMTPConfig server;
    // The new server becomes the default only when no server is one.
    server.DefaultServer = FindFirstDefaultServer(Config().m_smtpServers) < 0 ? 1 : 0;
    server.Name = m_list->Text(index);
    Config().m_smtpServers.push_back(server);
    ShowServer(ServerCount() - 1);
    MarkModified();
}

bool CSmtpServersPage::OnConnectionTest()
{
    CommitSettings();
    if (!m_rows || m_nCurrent < 0)
        return false;
    CSMTPConfig& server = CurrentServer();
    // Starts as failure; a thrown CSMTPException also counts as 1.
    int result = 1;
    try {
        result = m_backend.TestSmtpServer(server);
    } catch (const CSMTPException&) {
        // The result text was stored in the record before the throw.
        result = 1;
    }
    const bool passed = result == 0;
    const std::string word = platform::LoadString(passed ? string_id::kSuccessful : string_id::kError);
    m_rows->testColour = passed ? kConnectionTestPassed : kConnectionTestFailed;
    m_rows->testValue = word;
    m_rows->testDescription = server.m_strTestResult;
    // A pass uses -1 as the log kind, a failure the send log.
    m_statusPane.SetLogTask(word, true, passed ? -1 : LogKindSend);
    return true;
}

}  // namespace console
