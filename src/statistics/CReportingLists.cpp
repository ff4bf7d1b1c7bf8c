// CReporting: the mail lists of the report page, from the database or from the spool files.
#include <soci/soci.h>

#include <filesystem>

#include "config/CAccounts.h"
#include "statistics/CReporting.h"
#include "logging/CLogging.h"

namespace {

std::string TextOf(const std::string& value, soci::indicator indicator)
{
    return indicator == soci::i_ok ? value : std::string();
}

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
    soci::indicator ind[11] = {};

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

struct SpoolSearch {
    std::string folder;  // below the account folder, ends with '/' or is empty
    const char* extension;
    int status;
    const char* details;
};

}  // namespace

bool CReporting::ReadAccountMails(std::string account, DbConnection connection, std::string filter)
{
    if (m_bEnabled == 0)
        return false;
    m_mails.clear();
    const std::string pattern = CReportingSql::ContainsPattern(filter);
    const bool search = !filter.empty();
    const bool ok = Run({LogKindReporting, nullptr}, std::move(connection),
                        search ? ReportingStatement::SearchAccountMails : ReportingStatement::SelectAccountMails,
                        [&](soci::session& session, const std::string& text) {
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

bool CReporting::ReadAccountMailFiles(const CAccounts* account)
{
    if (account == nullptr)
        return false;
    m_mails.clear();
    std::string folder = account->datadir;
    if (folder.empty() || folder.front() != '/')
        folder = m_env.dataFolder + folder;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    folder += '/';

    const SpoolSearch searches[] = {
        {"", ".mail", MailStatusPulled, ""},
        {"", ".send", MailStatusDelivered, ""},
        {"BadEmails/", ".mail", MailStatusFailed, "BadEmails"},
    };
    bool found = false;
    for (const SpoolSearch& search : searches) {
        const std::filesystem::path where = folder + search.folder;
        Log(LogKindAdmin, where.string() + "*" + search.extension);
        std::error_code error;
        for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() != search.extension || !it->is_regular_file(error))
                continue;
            _ReportMail mail;
            mail.File = path.stem().string();
            // Linux keeps no reliable creation time; the last change of a spool file is its
            // arrival, as the program never rewrites a spooled mail in place.
            const auto written = std::filesystem::last_write_time(path, error);
            if (!error)
                mail.PullDate = platform::FormatLocalTime(
                    std::chrono::time_point_cast<platform::TimePoint::duration>(
                        std::chrono::file_clock::to_sys(written)),
                    "%Y-%m-%d %H:%M:%S");
            const auto bytes = std::filesystem::file_size(path, error);
            mail.Size = error ? 0.0 : static_cast<double>(bytes) / 1024.0;
            mail.Account = account->m_strName;
            mail.MailStatus = search.status;
            mail.ErrorDetails = search.details;
            m_mails.push_back(std::move(mail));
            found = true;
            error.clear();
        }
    }
    if (!found)
        Log(LogKindAdmin, "No mails found for account " + account->m_strName);
    return found;
}
