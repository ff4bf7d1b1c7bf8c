// _ReportMail: one row of the statistics table PulledEmails in memory, as the report page and
// the row operations of CReporting exchange it. A plain copyable value; no invariants.
#pragma once

#include <string>

// The status a mail row carries. MailStatusOnServer is never stored: the console marks a mail
// listed only on a server with it, and CReporting::GetMailStatus gives it for a missing row.
enum MailStatus {
    MailStatusOnServer = -1,
    MailStatusPulled = 0,
    MailStatusDelivered = 200,
    MailStatusFailed = 400,
};

struct _ReportMail {
    std::string PullDate;  // "%Y-%m-%d %H:%M:%S", local time
    std::string File;      // mail file ID
    std::string Receiver;
    std::string Sender;
    std::string Account;
    std::string Subject;
    double Size = 0.0;     // KB (bytes / 1024)
    int MailStatus = MailStatusPulled;
    int NrOfRetries = 0;
    std::string ErrorDetails;
    int Attachment = 0;    // non-zero: the mail has attachments; rows read back give -1
};
