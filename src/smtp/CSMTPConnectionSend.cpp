// The mail transaction of CSMTPConnection: envelope checks, MAIL FROM, RCPT TO, DATA with the
// composed content, and the MX question.
#include "logging/CLogging.h"
#include "smtp/CSMTPConnection.h"
#include "mime/CSMTPMessage.h"

namespace {

bool AllSafe(const std::vector<CSMTPAddress>& addresses)
{
    for (const CSMTPAddress& address : addresses)
        if (!IsSafeEnvelopeAddress(address.m_sEmailAddress))
            return false;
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

bool CSMTPConnection::SendEnvelope(const CSMTPMessage& message)
{
    // The To and Cc addresses also stand in the header: one bad address refuses the mail.
    if (!IsSafeEnvelopeAddress(message.m_From.m_sEmailAddress) || !AllSafe(message.m_To) || !AllSafe(message.m_CC) ||
        !AllSafe(message.m_BCC)) {
        LogSMTP("CSMTPConnection::SendMessage, refused: an address holds CR, LF, '<' or '>'", LogLevelError);
        return false;
    }
    SendStep("::SendMessage, Failed in call to send MAIL command: ", true,
             [&] { SendData(BuildMailFromCommand(message.m_From.m_sEmailAddress)); });
    if (!CheckResponse(250)) {
        LogSMTP("CSMTPConnection::SendMessage, An unexpected MAIL response was received: " + m_sLastCommandResponse +
                    "\n",
                LogLevelError);
        return false;
    }
    int accepted = 0;
    for (const auto* list : {&message.m_To, &message.m_CC, &message.m_BCC})
        for (const CSMTPAddress& recipient : *list)
            accepted += SendRCPTForRecipient(recipient) ? 1 : 0;
    if (accepted == 0) {
        LogSMTP("::SendMessage, SendRCPTForRecipient no recipients accepted.", LogLevelError);
        return false;
    }
    return true;
}

bool CSMTPConnection::SendMessage(const CSMTPMessage& message)
{
    const bool sent = SendTransaction(message);
    if (!sent)
        m_lastReplyClass = kvEmailFramework::FailureClassOf(m_lastReplyClass);
    return sent;
}

bool CSMTPConnection::SendTransaction(const CSMTPMessage& message)
{
    // Rendered before MAIL FROM, so an attachment that cannot be read fails the mail before
    // the server saw any of it.
    const std::string header = message.GetHeader();
    std::string body;
    message.WriteBody([&body](std::string_view piece) { body += piece; });

    if (!SendEnvelope(message))
        return false;
    SendData("DATA\r\n");
    if (!CheckResponse(354)) {
        LogSMTP("::SendMessage, An unexpected DATA response was received: " + m_sLastCommandResponse + "\n",
                LogLevelError);
        return false;
    }
    SendStep("::SendMessage, Failed in call to send the header: ", true, [&] { SendData(header, true); });
    SendStep("::SendMessage, Failed in call to send the header / body separator: ", true,
             [&] { SendData("\r\n", true); });
    SendData(body, true);
    const auto size = static_cast<long long>(header.size() + 2 + body.size());
    OnSendProgress(size, size);
    SendStep("CSMTPConnection::SendMessage, Failed in call to send end of message indicator: ", true,
             [&] { SendEndOfData(); });
    if (CheckResponse(250))
        return true;
    LogSMTP("CSMTPConnection::SendMessage, An unexpected end of message response was received: " +
                m_sLastCommandResponse + "\n",
            LogLevelError);
    return false;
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
