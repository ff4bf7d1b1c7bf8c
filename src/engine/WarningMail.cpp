#include "engine/WarningMail.h"

#include <exception>
#include <vector>

#include "config/CAccounts.h"
#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "mime/CSMTPAddress.h"
#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"
#include "platform/LogLine.h"
#include "smtp/SmtpSubmission.h"
#include "util/PasswordValues.h"

namespace {

void Log(const EngineContext& context, const std::string& text)
{
    context.log.WriteOldLogEntry(LogLevelNormal, LogKindReporting, text);
}

bool Holds(const std::vector<int>& list, int value)
{
    for (int entry : list)
        if (entry == value)
            return true;
    return false;
}

// The account's stored server (as stored, possibly invalid), then the first default server
// (also when it is the same one), then every other server in list order.
std::vector<int> ServerOrder(const std::vector<CSMTPConfig>& servers, const CAccounts* account)
{
    std::vector<int> order;
    if (account != nullptr)
        order.push_back(account->m_nSmtpServer);
    if (const int defaultServer = FindFirstDefaultServer(servers); defaultServer >= 0)
        order.push_back(defaultServer);
    for (int index = 0; index < static_cast<int>(servers.size()); ++index)
        if (!Holds(order, index))
            order.push_back(index);
    return order;
}

// Every line ends with CR LF, as a mail body must.
std::string BodyText(const EngineContext& context, const std::string& recipient, int kind,
                     const std::string& firstText, const std::string& secondText, const CAccounts* account)
{
    const std::string date = platform::FormatLocalTime(context.clock.Now(), "%d.%m.%Y %H:%M:%S") + "\r\n";
    const std::string accountName = account != nullptr ? account->m_strName : std::string();
    const std::string& computer = context.computerName;
    switch (kind) {
    case WarningDeliveryFile: return secondText + " <file:\\\\" + computer + "\\" + firstText + "> \r\n";
    case WarningBlocked:
        return firstText + " " + secondText + " was blocked by Telmora Sorvane 10 on " + computer + " at " + date +
               ".\r\n \r\n";
    case WarningDeletedOnServer: return secondText + " deleted on POP3/IMAP server.\r\n";
    case WarningRss:
        return firstText + " " + secondText + " was tried to download by Telmora Sorvane 10 " + context.title +
               " on " + computer + " at " + date + ".\r\n \r\n";
    case WarningReceive:
    case WarningDelivery:
    {
        // A warning of no account's (an RSS item refused) names none.
        const std::string accountLine = account != nullptr ? "Account '" + accountName + "'\r\n\r\n" : std::string();
        return accountLine + firstText + "\r\n\r\nTelmora Sorvane 10 " + context.title + " on " + computer + " at " +
               date + ".\r\n";
    }
    case WarningAttachmentSender:
    case WarningAttachmentAdmin:
        return "Account '" + accountName + "', sender address '" + recipient + "'\r\n\r\n" + firstText +
               "\r\n\r\nTelmora Sorvane 10 " + context.title + "  at " + date + " on machine " + computer + ".\r\n";
    default: return {};
    }
}

struct WarningMail {
    std::string subject;
    std::string body;
};

// The warning's lines of one attempt, to the reporting log. The server has accepted the mail
// when QUIT fails: that does not make it unsent.
SubmissionLines WarningLines()
{
    return {LogKindReporting, "Warning Sender : Failed to connect to email server : ",
            "Failed to send the SMTP message, error: ", "SendWarningEmail: QUIT after the warning was accepted: "};
}

// One attempt over one server; true when the server accepted the mail. An attempt never lets
// a failure out: a warning must not abort the work that sent it.
bool TrySendOver(const EngineContext& context, const CSMTPConfig& server, const std::string& recipient,
                 const WarningMail& mail)
{
    try {
        CSMTPMessage message(context.clock);
        message.MakeMultipartMixed();
        message.m_From = CSMTPAddress("Sorvane Administrator", server.Postmaster);
        message.AddRecipient(CSMTPAddress(recipient));
        message.m_sSubject = mail.subject;
        message.SetTextBody(mail.body);
        LoggedWording wording(context.log, WarningLines());
        SmtpSubmission submission(context.log, context.computerName);
        return submission.Submit(AccessOf(server), ComposedMessage(message), wording) == SubmissionResult::Accepted;
    } catch (const std::exception& error) {
        Log(context, "Failed to send the SMTP message, error: " + std::string(error.what()));
    }
    return false;
}

}  // namespace

int SendWarningEmail(const EngineContext& context, const std::string& recipient, const std::string& subject,
                     int kind, const std::string& firstText, const std::string& secondText, CAccounts* account)
{
    try {
        const std::vector<CSMTPConfig>& servers = context.config.m_smtpServers;
        const std::vector<int> order = ServerOrder(servers, account);
        if (order.empty()) {
            Log(context, "SendWarningEmail: could not get smtp server");
            return 1;
        }
        // The mail leaves the process as a log line does: a password in a text given (a
        // feed's link) is masked the same way.
        const WarningMail mail{util::MaskPasswordValues(subject),
                               util::MaskPasswordValues(BodyText(context, recipient, kind, firstText, secondText, account))};
        // Only RSS warnings and the sender's extraction notice go to a recipient the caller
        // names; the recipient found keeps its value for the next server.
        std::string to = recipient;
        for (int index : order) {
            if (index < 0 || index >= static_cast<int>(servers.size())) {
                Log(context, "SendWarningEmail: invalid smtp server index " + std::to_string(index));
                continue;
            }
            const CSMTPConfig& server = servers[static_cast<size_t>(index)];
            if (to.empty() || (kind != WarningRss && kind != WarningAttachmentSender))
                to = server.Postmaster;
            Log(context, "SendWarningEmail: begin send warning  to " + to + " over server '" + server.Host + "'");
            if (server.Host.empty()) {
                Log(context, "Warning Sender : Invalid SMTP server ");
                continue;
            }
            if (server.Postmaster.empty())
                continue;
            if (TrySendOver(context, server, to, mail))
                return 0;
        }
    } catch (const std::exception& error) {
        Log(context, "SendWarningEmail: " + std::string(error.what()));
    }
    return 1;
}
