// DeliveryFailure: why a queued mail was not delivered, or why its account's SMTP server could
// not be reached, as the delivery client found it. The client only finds it; the delivery run
// reports it once (the send log line, the transfer-log line and the administrator's warning mail
// it names) and decides from its class what becomes of the mail. A value.
#pragma once

#include <optional>
#include <string>

#include "net/ReplyClass.h"
#include "platform/LogLine.h"

// A transfer-log line of a mail that was not sent (status 400).
struct RefusedTransfer {
    std::string server;
    std::string location;
    long long size = 0;
    std::string sender;
    std::string recipient;
};

struct DeliveryFailure {
    std::string text;  // the send log line; empty: none
    int level = LogLevelNormal;
    std::optional<RefusedTransfer> transferLog;
    kvEmailFramework::ReplyClass failureClass = kvEmailFramework::ReplyClass::PermanentFailure;
    std::string warningText;  // the warning mail's text; empty: no warning mail
    // What the server answered where `text` does not say it ("a@b (452 ...)"); empty: nothing more.
    std::string replies;
    // The mail cannot be parsed: it will not parse next time either.
    bool hopeless = false;
    // The server answered a step of the mail's transaction with 421 and closed the session:
    // the mail is refused for now (the failure's class says so), and the server's other mails
    // go on in sessions of their own.
    bool sessionClosed = false;

    // A failure told by its send log line alone (none when `text` is empty).
    static DeliveryFailure LogLine(std::string text, int level = LogLevelNormal)
    {
        DeliveryFailure failure;
        failure.text = std::move(text);
        failure.level = level;
        return failure;
    }
};

// A queued mail that cannot go now: a rule it needs takes the lists of the spam-lists file,
// which cannot be read, or its attachment pass decided to take parts out and could not finish.
// It waits as it is, with nothing written or counted for it; the run tells of the lists once and
// of an unfinished pass by the mail.
struct MailHeld {
    std::string what;   // what could not judge it: "the attachment rule", "the routing rules"
    std::string cause;  // why the attachment pass could not finish; empty for the lists
};
