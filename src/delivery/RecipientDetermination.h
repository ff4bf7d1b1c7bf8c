// Recipient determination of a domain account: which local addresses a parsed mail is meant
// for. DetermineRecipients reads the product recipient header X-Telmora-RCPT or, without it,
// the mail's enabled recipient headers (RECEIVED lines only for the account's own domains),
// keeps the addresses of the account's domains (and, unless anonymous addresses are allowed,
// of its members) and appends them to the mail's destination list. Pure functions over their
// arguments besides one detail line per address list to the send log; one thread.
#pragma once

#include <string>
#include <vector>

#include "config/AddressLists.h"
#include "config/CAccounts.h"
#include "mime/CMessage.h"

class CLogging;

// 1 when the mail's destination list holds at least one entry afterwards, else 0; 0 at once
// when either pointer is null.
int DetermineRecipients(kvSpamScanFramework::CMessage* message, const CAccounts* account, const CLogging& log);

// Appends each valid address of an address-list text (pieces split at "," and at ";") that
// `addresses` does not hold yet (ignoring case). Returns an empty text.
std::string SplitAddressList(const std::string& text, UniqueAddresses& addresses, const CLogging& log);
