// What one mail transaction (CSMTPConnection::RunTransaction) needs from its caller besides the
// mail's content: the envelope, and the caller's handling of each way the transaction can fail.
// Composed mails and stored mail files go through the same transaction; each keeps its own
// failure lines and decides which failed sends end the mail as not sent and which go on as
// the CSMTPException the connection threw.
#pragma once

#include <string>
#include <vector>

#include "mime/CSMTPAddress.h"
#include "platform/Result.h"

class CSMTPException;

// MAIL FROM's address and the RCPT TO addresses, in the order they are sent.
struct SmtpEnvelope {
    std::string sender;
    std::vector<CSMTPAddress> recipients;
};

// The steps whose send or reply can fail the transaction as a whole. At RcptTo only a 421 (the
// server closes the session) or a reply that did not come whole (the session broke) does; any
// other refusal refuses that one recipient.
enum class SmtpStep { MailFrom, RcptTo, Data, EndOfData };

class SmtpTransactionReport {
public:
    virtual ~SmtpTransactionReport() = default;
    // The sender cannot stand in a MAIL command (the connection logged why).
    virtual void SenderRefused() = 0;
    // Sending `step` failed. True ends the transaction as not sent; false lets `failure` go on.
    virtual bool SendFailed(SmtpStep step, const CSMTPException& failure) = 0;
    // The server's reply to `step` was not the expected one: `reply` carries its class, code
    // and text.
    virtual void ReplyRefused(SmtpStep step, const platform::Failure& reply) = 0;
    // The server refused one recipient (`reply`: the last reply); the others go on.
    virtual void RecipientRefused(const CSMTPAddress& /*recipient*/, const platform::Failure& /*reply*/) {}
    // No recipient was accepted; `refusedForNow`: at least one refusal was not for good.
    virtual void NoRecipientAccepted(bool refusedForNow) = 0;
};
