// SendWarningEmail: a short plain-text mail from "Sorvane Administrator" that tells the
// administrator something went wrong; its subject and body have their passwords masked as a
// log line has (util::MaskPasswordValues). The SMTP servers of the configuration are tried in turn
// (the account's stored server, the first default server, then every other one in list order)
// until one accepts the mail; it goes to that server's postmaster unless the kind lets the
// caller name the recipient. Returns 0 when a server accepted the mail and 1 otherwise. Every
// failure (SMTP, socket, TLS, anything else) is caught and logged to the reporting log, so a
// warning can never abort the work of its caller. Blocks for the SMTP sessions; one thread.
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

int SendWarningEmail(const EngineContext& context, const std::string& recipient, const std::string& subject,
                     int kind, const std::string& firstText, const std::string& secondText, CAccounts* account);
