// ReadSpoolMails: the report page's list of an account's spool files, without the statistics
// database: received (".mail", and those a killed run left under their check name) and
// delivered (".send") mails of the account folder and the given-up ones in BadEmails, each as a
// record with its ID, state, size and the time of its
// last change (the arrival: a spooled mail is never rewritten in place). A second name a killed
// run left beside a file is no mail of its own (AccountSpool::IsSecondNameOfSent,
// MailsLeftUnderCheckName). Each folder searched is
// logged to the admin log ("<folder>*<extension>"), and an account without any file says so.
// Any thread; reads only.
#pragma once

#include <string>
#include <vector>

#include "spool/AccountSpool.h"
#include "statistics/_ReportMail.h"

class CLogging;

// Replaces `mails` by the records found; false when there is none. `log` may be null.
bool ReadSpoolMails(const AccountSpool& spool, const std::string& accountName, const CLogging* log,
                    std::vector<_ReportMail>& mails);
