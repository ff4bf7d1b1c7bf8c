// CReporting: the mail lists of the report page from the database.
#include <soci/soci.h>

#include "statistics/CReporting.h"
#include "logging/CLogging.h"

namespace {

// A column whose indicator is not i_ok, such as a NULL, reads as empty text.
std::string TextOf(const std::string& value, soci::indicator indicator)
{
    return indicator == soci::i_ok ? value : std::string();
}

// strftime returns 0 when the text does not fit in the buffer, and the date then reads as empty.
std::string FormatTm(const std::tm& value)
{
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &value) != 0 ? text : "";
}

// One database row as the report columns read it.
struct ReportRow {
    std::string file, sender, receiver, subject, account, details;
    std::tm pulled{};
    double size = 0.0;
    int status = 0, retries = 0, attachment = 0;
    // The indices follow the order of the into() bindings, from 0 for the file to 10 for the
    // attachment; ToRecord must use the same mapping.
    soci::indicator ind[11] = {};

    // NULL numeric columns become 0 and a NULL pull date becomes an empty string.
    _ReportMail ToRecord() const
    {
        _ReportMail mail;
        mail.File = TextOf(file, ind[0]);
        mail.PullDate = ind[1] == soci::i_ok ? FormatTm(pulled) : "";
        mail.Sender = TextOf(sender, ind[2]);
        mail.Receiver = TextOf(receiver, ind[3]);
        mail.Subject = TextOf(subject, ind[4]);
        mail.Size = ind[5] == soci::i_ok ? size : 0.0;
        mail.Account = TextOf(account, ind[6]);
        mail.MailStatus = ind[7] == soci::i_ok ? status : 0;
        mail.NrOfRetries = ind[8] == soci::i_ok ? retries : 0;
        mail.ErrorDetails = TextOf(details, ind[9]);
        mail.Attachment = ind[10] == soci::i_ok ? attachment : 0;
        return mail;
    }
};

}  // namespace

bool CReporting::ReadAccountMails(std::string account, DbConnection connection, std::string filter)
{
    if (m_bEnabled == 0)
        return false;
    // The list is cleared only when the database is enabled, so a failed read leaves an empty
    // list, while a disabled database keeps the old one.
    m_mails.clear();
    const std::string pattern = CReportingSql::ContainsPattern(filter);
    const bool search = !filter.empty();
    const bool ok = Run({LogKindReporting, nullptr}, std::move(connection),
                        search ? ReportingStatement::SearchAccountMails : ReportingStatement::SelectAccountMails,
                        [&](soci::session& session, const std::string& text) {
                            // One buffer is reused: each fetch overwrites it and ToRecord copies
                            // the values out before the next fetch.
                            ReportRow row;
                            auto prepared =
                                (session.prepare << text, soci::into(row.file, row.ind[0]),
                                 soci::into(row.pulled, row.ind[1]), soci::into(row.sender, row.ind[2]),
                                 soci::into(row.receiver, row.ind[3]), soci::into(row.subject, row.ind[4]),
                                 soci::into(row.size, row.ind[5]), soci::into(row.account, row.ind[6]),
                                 soci::into(row.status, row.ind[7]), soci::into(row.retries, row.ind[8]),
                                 soci::into(row.details, row.ind[9]), soci::into(row.attachment, row.ind[10]),
                                 soci::use(account));
                            if (search)
                                prepared, soci::use(pattern), soci::use(pattern), soci::use(pattern);
                            soci::statement query(prepared);
                            query.execute();
                            while (query.fetch())
                                m_mails.push_back(row.ToRecord());
                        });
    if (!ok)
        CloseDBConnection();
    return ok;
}
