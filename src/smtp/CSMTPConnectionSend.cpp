// The mail transaction of CSMTPConnection, shared by composed mails and stored mail files:
// envelope checks, MAIL FROM, RCPT TO, DATA, the content, the end marker; the composed
// content and its send log lines; and the MX question.
#include "logging/CLogging.h"
#include "smtp/CSMTPConnection.h"
#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"

namespace {

bool AllSafe(const std::vector<CSMTPAddress>& addresses)
{
    for (const CSMTPAddress& address : addresses)
        if (!IsSafeEnvelopeAddress(address.m_sEmailAddress))
            return false;
    return true;
}

// The send log lines of a composed mail's transaction. A failed send leaves as the
// exception it threw, after the step's line where it has one.
class ComposedMailLines : public SmtpTransactionReport {
public:
    explicit ComposedMailLines(const CSMTPConnection& connection) : m_connection(connection) {}

    // BuildMailFromCommand logged the refusal.
    void SenderRefused() override {}
    bool SendFailed(SmtpStep step, const CSMTPException& failure) override
    {
        if (step == SmtpStep::MailFrom)
            Log("::SendMessage, Failed in call to send MAIL command: " + std::to_string(failure.Code()));
        else if (step == SmtpStep::EndOfData)
            Log("CSMTPConnection::SendMessage, Failed in call to send end of message indicator: " +
                std::to_string(failure.Code()));
        return false;
    }
    void ReplyRefused(SmtpStep step, const platform::Failure& refused) override
    {
        const std::string reply = refused.text + "\n";
        switch (step) {
        case SmtpStep::MailFrom:
            Log("CSMTPConnection::SendMessage, An unexpected MAIL response was received: " + reply);
            break;
        case SmtpStep::RcptTo:
            break;  // SendRCPTForRecipient logged the reply
        case SmtpStep::Data:
            Log("::SendMessage, An unexpected DATA response was received: " + reply);
            break;
        case SmtpStep::EndOfData:
            Log("CSMTPConnection::SendMessage, An unexpected end of message response was received: " + reply);
            break;
        }
    }
    void NoRecipientAccepted(bool /*refusedForNow*/) override
    {
        Log("::SendMessage, SendRCPTForRecipient no recipients accepted.");
    }

private:
    void Log(const std::string& text) const { m_connection.LogSMTP(text, LogLevelError); }

    const CSMTPConnection& m_connection;
};

// Runs one send of `step`; false when it failed and `report` ends the transaction there.
bool SendOf(SmtpStep step, SmtpTransactionReport& report, const std::function<void()>& send)
{
    try {
        send();
    } catch (const CSMTPException& failure) {
        if (report.SendFailed(step, failure))
            return false;
        throw;
    }
    return true;
}

}  // namespace

std::string CSMTPConnection::BuildMailFromCommand(const std::string& sender)
{
    if (!IsSafeEnvelopeAddress(sender)) {
        LogSMTP("CSMTPConnection::BuildMailFromCommand, refused sender address with CR, LF, '<' or '>'",
                LogLevelError);
        return {};
    }
    return "MAIL FROM:<" + sender + ">\r\n";
}

bool CSMTPConnection::SendRCPTForRecipient(const CSMTPAddress& recipient)
{
    if (!IsSafeEnvelopeAddress(recipient.m_sEmailAddress)) {
        LogSMTP("CSMTPConnection::SendRCPTForRecipient, refused recipient address with CR, LF, '<' or '>'",
                LogLevelError);
        return false;
    }
    SendStep("CSMTPConnection::SendRCPTForRecipient, Failed in call to send RCPT command: " + m_sLastCommandResponse,
             false, [&] { SendData("RCPT TO:<" + recipient.m_sEmailAddress + ">\r\n"); });
    if (CheckResponseOneOf(250, 251))
        return true;
    LogSMTP("CSMTPConnection::SendRCPTForRecipient, Response not 250 or 251: " + m_sLastCommandResponse,
            LogLevelError);
    return false;
}

bool CSMTPConnection::RunTransaction(const SmtpEnvelope& envelope, const std::function<bool()>& sendContent,
                                     SmtpTransactionReport& report)
{
    m_transactionStep = SmtpStep::MailFrom;
    const std::string mailFrom = BuildMailFromCommand(envelope.sender);
    if (mailFrom.empty()) {
        report.SenderRefused();
        return false;
    }
    if (!SendOf(SmtpStep::MailFrom, report, [&] { SendData(mailFrom); }))
        return false;
    if (!CheckResponse(250)) {
        report.ReplyRefused(SmtpStep::MailFrom, LastReplyFailure());
        return false;
    }
    m_transactionStep = SmtpStep::RcptTo;
    if (!SendRecipients(envelope.recipients, report))
        return false;
    m_transactionStep = SmtpStep::Data;
    if (!SendOf(SmtpStep::Data, report, [&] { SendData("DATA\r\n"); }))
        return false;
    if (!CheckResponse(354)) {
        report.ReplyRefused(SmtpStep::Data, LastReplyFailure());
        return false;
    }
    if (!sendContent())
        return false;
    m_transactionStep = SmtpStep::EndOfData;
    if (!SendOf(SmtpStep::EndOfData, report, [&] { SendEndOfData(); }))
        return false;
    if (!CheckResponse(250)) {
        report.ReplyRefused(SmtpStep::EndOfData, LastReplyFailure());
        return false;
    }
    return true;
}

bool CSMTPConnection::SendRecipients(const std::vector<CSMTPAddress>& recipients, SmtpTransactionReport& report)
{
    int accepted = 0;
    bool refusedForNow = false;
    for (const CSMTPAddress& recipient : recipients) {
        if (SendRCPTForRecipient(recipient)) {
            ++accepted;
            continue;
        }
        // The server closes the session after a 421, and a reply that did not come whole leaves
        // none to go on with: the whole transaction ends here, failed for now, not this one
        // recipient.
        if (kvEmailFramework::IsSmtpServerUnavailable(m_nLastReplyCode) ||
            m_lastReplyClass == kvEmailFramework::ReplyClass::BrokenConnection) {
            report.ReplyRefused(SmtpStep::RcptTo, LastReplyFailure());
            return false;
        }
        refusedForNow = refusedForNow || m_lastReplyClass != kvEmailFramework::ReplyClass::PermanentFailure;
        report.RecipientRefused(recipient, LastReplyFailure());
    }
    if (accepted > 0)
        return true;
    report.NoRecipientAccepted(refusedForNow);
    return false;
}

bool CSMTPConnection::SendMessage(const CSMTPMessage& message)
{
    const bool sent = SendComposed(message);
    if (!sent)
        m_lastReplyClass = kvEmailFramework::FailureClassOf(m_lastReplyClass);
    return sent;
}

bool CSMTPConnection::SendComposed(const CSMTPMessage& message)
{
    m_transactionStep = SmtpStep::MailFrom;
    // The To and Cc addresses also stand in the header: one bad address refuses the mail.
    if (!IsSafeEnvelopeAddress(message.m_From.m_sEmailAddress) || !AllSafe(message.m_To) || !AllSafe(message.m_CC) ||
        !AllSafe(message.m_BCC)) {
        LogSMTP("CSMTPConnection::SendMessage, refused: an address holds CR, LF, '<' or '>'", LogLevelError);
        return false;
    }
    // Rendered before MAIL FROM, so an attachment that cannot be read fails the mail before
    // the server saw any of it.
    const std::string header = message.GetHeader();
    std::string body;
    message.WriteBody([&body](std::string_view piece) { body += piece; });

    SmtpEnvelope envelope{message.m_From.m_sEmailAddress, {}};
    for (const auto* list : {&message.m_To, &message.m_CC, &message.m_BCC})
        envelope.recipients.insert(envelope.recipients.end(), list->begin(), list->end());
    ComposedMailLines lines(*this);
    return RunTransaction(
        envelope,
        [&] {
            SendStep("::SendMessage, Failed in call to send the header: ", true, [&] { SendData(header, true); });
            SendStep("::SendMessage, Failed in call to send the header / body separator: ", true,
                     [&] { SendData("\r\n", true); });
            SendData(body, true);
            const auto size = static_cast<long long>(header.size() + 2 + body.size());
            OnSendProgress(size, size);
            return true;
        },
        lines);
}

bool CSMTPConnection::SendBodyPart(const CSMTPBodyPart& part, std::string_view parentBoundary, bool isRoot)
{
    part.Render([this](std::string_view piece) { SendData(piece, true); }, parentBoundary, isRoot);
    return true;
}

bool CSMTPConnection::LookupMX(const std::string& domain, std::vector<std::string>& hosts,
                               std::vector<unsigned short>& preferences)
{
    hosts.clear();
    preferences.clear();
    platform::DnsOptions options;
    options.server = m_dnsServer;
    options.timeout = m_dwTimeout;
    const auto records = platform::LookupMx(domain, options);
    if (!records) {
        LogSMTP("MX lookup for " + domain + " failed: " + records.Error().text, LogLevelError);
        return false;
    }
    // A domain that exists without MX records has no mail exchanger to name (the resolver
    // reports no records).
    if (records.Value().empty()) {
        LogSMTP("MX lookup for " + domain + " failed: no MX record", LogLevelError);
        return false;
    }
    for (const platform::MxRecord& record : records.Value()) {
        hosts.push_back(record.host);
        preferences.push_back(record.preference);
    }
    return true;
}
