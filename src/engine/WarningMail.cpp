#include "engine/WarningMail.h"

#include <algorithm>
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
#include "util/Text.h"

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

// What became of the attempts over the servers, in their order, for the line of a warning no
// server took: an entry the run stopped (its cause told by the record, which names each cause
// once), or what the server did.
struct Attempt {
    int stoppedEntry = -1;
    std::string outcome;  // when the entry was not stopped
};
using Attempts = std::vector<Attempt>;

void NoteStopped(Attempts& attempts, int index)
{
    const auto same = [index](const Attempt& attempt) { return attempt.stoppedEntry == index; };
    if (std::none_of(attempts.begin(), attempts.end(), same))
        attempts.push_back({index, {}});
}

// One attempt over server entry `index`; true when the server accepted the mail. The run's
// record hears how the session ended. An attempt never lets a failure out: a warning must not
// abort the work that sent it.
bool TrySendOver(const EngineContext& context, int index, const std::string& recipient, const WarningMail& mail,
                 Attempts& attempts)
{
    const CSMTPConfig& server = context.config.m_smtpServers[static_cast<std::size_t>(index)];
    const std::string label = ServerLabel(server);
    try {
        CSMTPMessage message(context.clock);
        message.MakeMultipartMixed();
        message.m_From = CSMTPAddress("Sorvane Administrator", server.Postmaster);
        message.AddRecipient(CSMTPAddress(recipient));
        message.m_sSubject = mail.subject;
        message.SetTextBody(mail.body);
        LoggedWording wording(context.log, WarningLines());
        SmtpSubmission submission(context.log, context.computerName);
        SmtpServerAccess access = AccessOf(server);
        access.awaitQuitReply = context.smtpStops->AwaitsQuitReply(index);
        const SubmissionResult result = submission.Submit(access, ComposedMessage(message), wording);
        // A server's goodbye is told with the mails' session lines, in the send log.
        const std::string quit = context.smtpStops->QuitEnded(index, label, submission.Connection().UnansweredQuit());
        if (!quit.empty())
            context.log.WriteOldLogEntry(LogLevelNormal, LogKindSend, quit);
        if (!submission.WhyNotOpened().empty()) {
            context.smtpStops->NotOpened(index, label, submission.WhyNotOpened());
            NoteStopped(attempts, index);
            return false;
        }
        const CSMTPConnection& connection = submission.Connection();
        if (context.smtpStops->SessionEnded(index, label, connection.BreakKind(), connection.BreakReason())) {
            NoteStopped(attempts, index);
            return false;
        }
        if (result == SubmissionResult::Accepted)
            return true;
        attempts.push_back({-1, connection.BreakKind() != SmtpBreak::None
                                    ? label + " session broken: " + connection.BreakReason()
                                    : label + " refused it: " + util::Trim(connection.GetLastCommandResponse())});
    } catch (const std::exception& error) {
        Log(context, "Failed to send the SMTP message, error: " + std::string(error.what()));
        attempts.push_back({-1, label + ": " + error.what()});
    }
    return false;
}

// The run's line for a warning no server took.
void SayNotSent(const EngineContext& context, const std::string& subject, const CAccounts* account,
                const Attempts& attempts)
{
    std::vector<std::string> told;
    std::string why;
    for (const Attempt& attempt : attempts) {
        const std::string text =
            attempt.stoppedEntry >= 0 ? context.smtpStops->TellStop(attempt.stoppedEntry) : attempt.outcome;
        // A server the order names twice (the account's, and the first default) did the same twice.
        if (std::find(told.begin(), told.end(), text) != told.end())
            continue;
        told.push_back(text);
        why += (why.empty() ? "" : "; ") + text;
    }
    const std::string about = account != nullptr ? " about account '" + account->m_strName + "'" : std::string();
    context.log.ReportFailure("warning mail '" + subject + "'" + about + " reached no SMTP server: " + why);
}

// Tries the servers of `order` until one takes the mail; true when one did.
bool SendOverFirstTaker(const EngineContext& context, const std::vector<int>& order, const std::string& recipient,
                        int kind, const WarningMail& mail, Attempts& attempts)
{
    const std::vector<CSMTPConfig>& servers = context.config.m_smtpServers;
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
        // A server that could not be opened, or whose sessions kept timing out, earlier in
        // this run would cost the same wait again.
        if (context.smtpStops->IsStopped(index)) {
            Log(context, "SendWarningEmail: server '" + server.Host + "' is not tried again in this run");
            NoteStopped(attempts, index);
            continue;
        }
        Log(context, "SendWarningEmail: begin send warning  to " + to + " over server '" + server.Host + "'");
        if (server.Host.empty()) {
            Log(context, "Warning Sender : Invalid SMTP server ");
            attempts.push_back({-1, "SMTP server '" + server.Name + "': no host name"});
            continue;
        }
        if (server.Postmaster.empty()) {
            attempts.push_back({-1, "SMTP server '" + server.Name + "': no postmaster address"});
            continue;
        }
        if (TrySendOver(context, index, to, mail, attempts))
            return true;
    }
    return false;
}

}  // namespace

int SendWarningEmail(const EngineContext& context, const std::string& recipient, const std::string& subject,
                     int kind, const std::string& firstText, const std::string& secondText, CAccounts* account,
                     IfNotSent ifNotSent)
{
    try {
        const std::vector<int> order = ServerOrder(context.config.m_smtpServers, account);
        if (order.empty())
            Log(context, "SendWarningEmail: could not get smtp server");
        // The mail leaves the process as a log line does: a password in a text given (a
        // feed's link) is masked the same way.
        const WarningMail mail{util::MaskPasswordValues(subject),
                               util::MaskPasswordValues(BodyText(context, recipient, kind, firstText, secondText, account))};
        Attempts attempts;
        if (SendOverFirstTaker(context, order, recipient, kind, mail, attempts))
            return 0;
        // Without any SMTP server the configuration sends no warning mails at all.
        if (ifNotSent == IfNotSent::SayIt && !context.config.m_smtpServers.empty())
            SayNotSent(context, mail.subject, account, attempts);
    } catch (const std::exception& error) {
        Log(context, "SendWarningEmail: " + std::string(error.what()));
    }
    return 1;
}
