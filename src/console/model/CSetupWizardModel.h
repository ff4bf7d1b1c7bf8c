// CSetupWizardModel: the decisions of the set-up wizard that a first start shows before the
// console opens (welcome, SMTP server, postmaster, first account). It holds what the pages
// entered, says which wizard buttons each page allows, and runs the account page's connection
// test. The results stay here; start-up builds the server record and the first account from
// them after Finish. It writes nothing into the configuration but the modified flag at Finish.
// Main (UI) thread only; the connection test blocks for at most the configured time-out per wait.
#pragma once

#include <chrono>
#include <string>

#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"
#include "platform/Result.h"

class CAccounts;
class CMasterConfig;

namespace console {

// Wizard buttons as a bit set.
enum WizardButton : int { WizBack = 1, WizNext = 2, WizFinish = 4, WizDisabledFinish = 8 };

enum class WizardAccountType { Single = 0, Domain = 1 };
enum class WizardProtocol { POP3 = 0, IMAP = 1, SPOP3 = 2, SIMAP = 3 };

struct WizardAccount {
    std::string name;
    std::string destination;
    std::string server;
    std::string user;
    std::string password;
    WizardAccountType type = WizardAccountType::Single;
    WizardProtocol protocol = WizardProtocol::POP3;
};

// Where a protocol connects: its port, whether TLS starts at once, POP3 or IMAP commands.
struct MailboxEndpoint {
    int port;
    bool tls;
    int mailboxProtocol;  // MailboxProtocolPOP3 or MailboxProtocolIMAP
};
MailboxEndpoint ProtocolEndpoint(WizardProtocol protocol);

// The outcome of the connection test as the message box shows it.
struct WizardTestResult {
    std::string text;
    PromptIcon icon;
};

class CSetupWizardModel {
public:
    inline static const char* const kPostmasterPreset = "postmaster@";
    inline static const char* const kPortPreset = "25";

    // SMTP page: Back and Next once the port is a number from 1 to 65535.
    int SmtpHostButtons() const;
    // Postmaster page: Back and Next for a valid address, else Back only.
    int PostmasterButtons() const;
    // Account page: Back and Finish when every field is filled (and the destination is an
    // address for a single account), else Back and a disabled Finish.
    bool AccountValid() const;
    int AccountButtons() const;
    // The destination label's string id for the chosen account type.
    int DestinationLabelId() const;
    // The port as a number; only meaningful once SmtpHostButtons allows Next.
    int SmtpPort() const;

    // Logs in to the account's mailbox at `endpoint` (ProtocolEndpoint of its protocol) and
    // out again through `backend`. A failure is written to the receive log (kind 0) and
    // returned as the text.
    WizardTestResult TestConnection(const MailboxEndpoint& endpoint, std::chrono::seconds timeout,
                                    ConsoleBackend& backend) const;
    // Finish: the results are kept and the configuration is marked modified.
    void Finish(CMasterConfig& config);
    bool IsFinished() const { return m_bFinished; }
    // After Finish: appends the default SMTP server and the first account (with the port and
    // TLS of its protocol, as the connection test used them). Fails when the configuration
    // refuses the account name.
    [[nodiscard]] platform::Result<CAccounts*> StoreResults(CMasterConfig& config) const;

    std::string m_strSmtpServer;
    std::string m_strPort = kPortPreset;
    std::string m_strPostmaster = kPostmasterPreset;
    WizardAccount m_account;

private:
    bool m_bFinished = false;
};

}  // namespace console
