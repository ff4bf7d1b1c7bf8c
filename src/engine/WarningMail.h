// SendWarningEmail: a short plain-text mail from "Sorvane Administrator" that tells the
// administrator something went wrong; its subject and body have their passwords masked as a
// log line has (util::MaskPasswordValues). The SMTP servers of the configuration are tried in turn
// (the account's stored server, the first default server, then every other one in list order)
// until one accepts the mail; it goes to that server's postmaster unless the kind lets the
// caller name the recipient. A server the run stopped (EngineContext::smtpStops) is not tried;
// each attempt tells the run's record how it ended, so a server that could not be opened, or
// whose sessions keep timing out, is not tried again by later warnings or mails of the run.
// A warning no server took is not kept for later: unless the caller says so in a line of its
// own (IfNotSent::CallerSaysIt), one failure line of the run says which warning went nowhere and
// why ("warning mail 'Connection error' about account 'sales' reached no SMTP server: SMTP
// server 'mail' (host:25) no greeting within 60 s"). Returns 0 when a server accepted the mail
// and 1 otherwise. Every failure (SMTP, socket, TLS, anything else) is caught and logged to the
// reporting log, so a warning can never abort the work of its caller. Blocks for the SMTP
// sessions; one thread.
#pragma once

#include <string>

#include "engine/EngineContext.h"

class CAccounts;

enum WarningKind {
    WarningDeliveryFile = 2,
    WarningBlocked = 3,
    WarningDeletedOnServer = 4,
    WarningRss = 5,
    WarningReceive = 6,
    WarningDelivery = 7,
    WarningAttachmentSender = 8,
    WarningAttachmentAdmin = 9,
};

// Who says that a warning mail reached no server: SendWarningEmail, or its caller, whose own
// failure line already tells of what the warning was about (a mail kept or given up, a server
// that took no session) and says that no warning went.
enum class IfNotSent { SayIt, CallerSaysIt };

int SendWarningEmail(const EngineContext& context, const std::string& recipient, const std::string& subject,
                     int kind, const std::string& firstText, const std::string& secondText, CAccounts* account,
                     IfNotSent ifNotSent = IfNotSent::SayIt);
