// ReportRow: one row of the console's mail list (the report page) and what follows from its
// fields: the style its status gives it and the newest-first order. Rows come
// from the spool, the statistics database or a mailbox listing. Plain values and stateless
// functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "statistics/_ReportMail.h"

namespace console {

struct ReportRow {
    int serverIndex = -1;  // message number in the mailbox listing; -1 for spool and database rows
    std::string id;        // mail file ID
    std::string sender;
    std::string receiver;
    std::string subject;
    std::string date;  // "%Y-%m-%d"
    std::string time;  // "%H:%M:%S"
    double sizeKb = 0.0;
    bool attachment = false;
    int status = MailStatusPulled;
    bool failed = false;  // the last action on the row failed: shown red whatever the status
};

// Pulled (0) and mailbox-only (-1) rows are bold, failed ones (400) red, delivered ones plain.
enum class RowStyle { Plain, Bold, Red };
RowStyle StyleOf(const ReportRow& row);

// A spool or database record as a row; its pull date split into date and time.
ReportRow RowFromReportMail(const _ReportMail& mail);
// "year-month-day hour:minute:second" (digits of any width) into "%Y-%m-%d" and "%H:%M:%S";
// both empty when the text is no such date.
void SplitDateTime(const std::string& text, std::string& date, std::string& time);
// Newest mail first (date, then time, both descending); equal rows keep their order.
void SortNewestFirst(std::vector<ReportRow>& rows);

}  // namespace console
