// SendSupportReport: the support report of the console's support page. Builds the report ZIP
// "<data folder>Sorvane_Support_<YYYY_MM_DD>.zip" (SupportReportContents: the program's own
// files, passwords masked, within the ZIP's limit, rebuilt smaller where the SMTP server
// announces a smaller size limit for the mail), writes the fixed-layout body with the files
// left out after the description, and sends both to the support address
// (SendSupportReportMail). The ZIP is removed again whatever the outcome, so no copy of the
// logs stays behind. Returns the text the page shows in its message box, the names of the
// files the ZIP held and the lines of the files left out, for the page to list. Never throws:
// archive and SMTP failures become the result text and one log line each. Main thread; blocks
// while the ZIP is built and the mail is sent.
#pragma once

#include <string>
#include <vector>

#include "support/SupportContext.h"

class CMasterConfig;

namespace support {

// What the user typed on the support page; the page has checked it.
struct SupportReportRequest {
    std::string supportId;
    std::string senderEmail;
    std::string errorTime;
    std::string description;
};

struct SupportReportOutcome {
    bool sent = false;
    // The server took the whole report and never said so: it may have arrived, and a report
    // sent again may reach the support team twice under the same support identifier.
    bool notConfirmed = false;
    std::string message;             // for the message box
    std::vector<std::string> files;  // entry names of the ZIP; empty when it was not built
    std::vector<std::string> notSent;  // one line per file left out, naming it and why
};

inline constexpr const char* kSupportSubject = "Sorvane Support Report";

// The mail text: the labels in this fixed form whatever the user's language, every line ending
// in CR LF, the typed texts kept as typed except that their line ends become CR LF too; after
// the description, where files were left out, a blank line, "Not sent:" and their lines.
std::string SupportReportBody(const SupportReportRequest& request, const std::string& productTitle,
                              const std::vector<std::string>& notSent = {});

// `otherPasswords`: secrets the configuration does not hold (a directory bind password) that
// must not reach the report either.
SupportReportOutcome SendSupportReport(const CMasterConfig& config, const SupportContext& context,
                                       const SupportReportRequest& request,
                                       const std::vector<std::string>& otherPasswords = {});

}  // namespace support
