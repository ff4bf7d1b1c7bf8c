/*
 * Builds the report page's rows from spool or database records, picks each row's style and sorts
 * rows newest first. RowFromReportMail copies the record's fields and splits its pull date through
 * SplitDateTime, so a pull date that does not parse leaves the row's date and time empty.
 */
#include "console/model/ReportRow.h"

#include <algorithm>
#include <cstdio>

namespace console {

RowStyle StyleOf(const ReportRow& row)
{
    if (row.failed || row.status == MailStatusFailed)
        return RowStyle::Red;
    // Status 0 and negative statuses such as mailbox-only rows are bold; any other status that is
    // neither failed nor flagged is plain.
    return row.status < 1 ? RowStyle::Bold : RowStyle::Plain;
}

void SplitDateTime(const std::string& text, std::string& date, std::string& time)
{
    date.clear();
    time.clear();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six numbers must be read; with fewer, both outputs stay empty because they were cleared
    // above.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    date = buffer;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
    time = buffer;
}

ReportRow RowFromReportMail(const _ReportMail& mail)
{
    ReportRow row;
    row.id = mail.File;
    row.sender = mail.Sender;
    row.receiver = mail.Receiver;
    row.subject = mail.Subject;
    SplitDateTime(mail.PullDate, row.date, row.time);
    row.sizeKb = mail.Size;
    row.attachment = mail.Attachment != 0;
    row.status = mail.MailStatus;
    return row;
}

void SortNewestFirst(std::vector<ReportRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ReportRow& a, const ReportRow& b) {
        // The zero-padded texts compare as strings in time order; rows with an empty date sort
        // after all dated rows.
        return a.date != b.date ? a.date > b.date : a.time > b.time;
    });
}

}  // namespace console
