/*
 * Decides which wizard buttons each page allows from the text entered, tests the account's login
 * through the backend, and after Finish turns the entries into an SMTP server record and a first
 * account. ProtocolEndpoint maps the chosen protocol to port, TLS and command set, and
 * StoreResults uses the same mapping as the test. Finish sets only the finished flag and the
 * modified flag; StoreResults appends the server first, then the account.
 */
#include "console/model/CSetupWizardModel.h"

#include "config/CMasterConfig.h"
#include "console/model/PropertyRows.h"
#include "mailbox/CPOP3Connection.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/CUtility.h"

namespace console {

namespace {
// Inclusive bounds handed to ParseNumberRow for the SMTP port text.
constexpr int kPortMin = 1;
constexpr int kPortMax = 65535;
constexpr const char* kInvalidFields = "At least one field contains invalid data.";
}  // namespace

// Values outside the four enumerators fall through the switch to the plain POP3 endpoint.
MailboxEndpoint ProtocolEndpoint(WizardProtocol protocol)
{
    switch (protocol) {
    case WizardProtocol::POP3: return {110, false, MailboxProtocolPOP3};
    case WizardProtocol::IMAP: return {143, false, MailboxProtocolIMAP};
    case WizardProtocol::SPOP3: return {995, true, MailboxProtocolPOP3};
    case WizardProtocol::SIMAP: return {993, true, MailboxProtocolIMAP};
    }
    return {110, false, MailboxProtocolPOP3};
}

int CSetupWizardModel::SmtpHostButtons() const
{
    // With the preset "25" the result is WizBack|WizNext = 3; "0" or "abc" give WizBack = 1.
    return ParseNumberRow(m_strPort, kPortMin, kPortMax) ? WizBack | WizNext : WizBack;
}

int CSetupWizardModel::SmtpPort() const
{
    // 0 when the text is not a number in range.
    return ParseNumberRow(m_strPort, kPortMin, kPortMax).value_or(0);
}

int CSetupWizardModel::PostmasterButtons() const
{
    return CUtility::IsValidEmailAddress(m_strPostmaster) != 0 ? WizBack | WizNext : WizBack;
}

bool CSetupWizardModel::AccountValid() const
{
    const WizardAccount& a = m_account;
    // All five text fields are required, whatever the account type.
    if (a.name.empty() || a.destination.empty() || a.server.empty() || a.user.empty() || a.password.empty())
        return false;
    // A domain account's destination is a domain, which only has to be there.
    return a.type == WizardAccountType::Domain || CUtility::IsValidEmailAddress(a.destination) != 0;
}

int CSetupWizardModel::AccountButtons() const
{
    // 5 (Back|Finish) for a valid account, else 9 (Back|DisabledFinish).
    return AccountValid() ? WizBack | WizFinish : WizBack | WizDisabledFinish;
}

int CSetupWizardModel::DestinationLabelId() const
{
    return m_account.type == WizardAccountType::Domain ? string_id::kDestinationDomain : string_id::kDestinationAddress;
}

WizardTestResult CSetupWizardModel::TestConnection(const MailboxEndpoint& endpoint, std::chrono::seconds timeout,
                                                   ConsoleBackend& backend) const
{
    // Invalid fields are refused before any connection is attempted.
    if (!AccountValid())
        return {kInvalidFields, PromptIcon::Error};
    // TestLogin yields a failure text when the login fails and nothing on success.
    if (auto failure = backend.TestLogin({m_account.server, endpoint.port, endpoint.tls, endpoint.mailboxProtocol,
                                          m_account.user, m_account.password, timeout}))
        return {std::move(*failure), PromptIcon::Error};
    return {platform::LoadString(string_id::kSuccessful), PromptIcon::Information};
}

platform::Result<CAccounts*> CSetupWizardModel::StoreResults(CMasterConfig& config) const
{
    // The server first: a new account takes the default server's position, which a list
    // without it does not have.
    // The leading decimal number of the port text; the page allowed Next only for 1-65535.
    config.m_smtpServers.emplace_back(m_strSmtpServer, m_strSmtpServer, SmtpPort(), m_strPostmaster, SmtpAuthNone, "",
                                      "", 0, 1, 1, 1, 1, 1, 1);
    // When AddAccount refuses the name, its failure is returned as is and the server record
    // appended above remains.
    auto account = config.AddAccount(m_account.name);
    if (!account)
        return account;
    CAccounts& created = *account.Value();
    const MailboxEndpoint endpoint = ProtocolEndpoint(m_account.protocol);
    // servertype stores the wizard enumerator's value, 0 to 3.
    created.servertype = static_cast<int>(m_account.protocol);
    created.port = endpoint.port;
    created.m_bSSL = endpoint.tls ? 1 : 0;
    created.dest = m_account.destination;
    // Runs after dest is set so the split works on the wizard's destination.
    created.SplitDestinations();
    created.m_POPHOST = m_account.server;
    created.m_UID = m_account.user;
    created.m_PWD = m_account.password;
    created.m_bDomainAccount = m_account.type == WizardAccountType::Domain ? 1 : 0;
    return account;
}

void CSetupWizardModel::Finish(CMasterConfig& config)
{
    // Nothing is built here; the results stay in the model for StoreResults.
    m_bFinished = true;
    config.m_bModified = 1;
}

}  // namespace console
