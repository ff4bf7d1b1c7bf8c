// CReporting: the rows of PulledEmails, one per collected mail.
#include <soci/soci.h>

#include <chrono>
#include <cmath>

#include "statistics/CReporting.h"
#include "logging/CLogging.h"

namespace {

// Subtracted from a mail's arrival time in SelectMailRow, so a row counts as possibly that mail
// unless its PullDate lies more than a day before the arrival.
constexpr auto kPullDateSlack = std::chrono::hours(24);

// Turns a std::tm read from the database back into a TimePoint, read as local time. The +1900 and
// +1 are needed because tm_year counts from 1900 and tm_mon counts from 0.
platform::TimePoint FromLocalTm(const std::tm& local)
{
    return platform::MakeLocalTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                   local.tm_sec);
}

// Binds the mail's file ID and account to a row statement (its :file, :account, :ownFile and
// :ownAccount).
soci::details::once_temp_type& OwnRow(soci::details::once_temp_type& query, const std::string& fileId,
                                      const std::string& account)
{
    // soci binds these by position, so the order fileId, account, fileId, account must follow the
    // placeholders of OWN_ROW, whose NOT EXISTS subquery names the file and account a second time.
    // Returning the same query lets callers chain more bindings, such as :since or an into().
    return query, soci::use(fileId), soci::use(account), soci::use(fileId), soci::use(account);
}

// Takes the temporary that `session << text` yields, so callers can write OwnRow(session << text,
// ...). Inside, the named parameter is an lvalue and goes to the overload above.
soci::details::once_temp_type& OwnRow(soci::details::once_temp_type&& query, const std::string& fileId,
                                      const std::string& account)
{
    return OwnRow(query, fileId, account);
}

}  // namespace

// Inserts one PulledEmails row for the mail and returns whether Run reports the insert as done.
// Only a successful insert calls MarkHeldRows(true), so a SQLite file gets marked as holding rows.
bool CReporting::WriteMailIDToDB(DbConnection connection, _ReportMail mail)
{
    // Column widths hold at most 255 characters; a longer text is cut, never refused.
    for (std::string* text : {&mail.File, &mail.Sender, &mail.Receiver, &mail.Subject, &mail.Account, &mail.ErrorDetails})
        *text = CReportingSql::CutText(*text);
    // The row carries the time of the insert, not the record's PullDate text.
    const std::tm pulled = platform::LocalTime(Clock().Now());
    // Rounds to two decimals, as the row stores it: 3.14159 becomes 314.159, rounds to 314 and
    // divides back to 3.14.
    const double size = std::round(mail.Size * 100.0) / 100.0;
    // The bit column takes 0 or 1, so any nonzero flag, such as the -1 the report query yields, is
    // stored as 1.
    const int attachment = mail.Attachment != 0 ? 1 : 0;
    const bool written =
        Run({LogKindReporting, "WriteMailIDToDB"}, std::move(connection), ReportingStatement::InsertMail,
            [&](soci::session& session, const std::string& text) {
                // These bindings follow the VALUES order of INSERT_MAIL one for one; adding or
                // moving a column means changing both in step.
                session << text, soci::use(mail.File), soci::use(pulled), soci::use(mail.NrOfRetries),
                    soci::use(mail.MailStatus), soci::use(mail.Sender), soci::use(mail.Receiver), soci::use(mail.Subject),
                    soci::use(size), soci::use(mail.Account), soci::use(mail.ErrorDetails), soci::use(attachment);
            });
    // Passing true tells MarkHeldRows that a row now exists, so it skips its own count query.
    if (written)
        MarkHeldRows(true);
    return written;
}

// Deletes the account's row of the mail. When the account has none, it deletes the rows of that
// file ID that have no account name, as OWN_ROW selects them.
bool CReporting::DeleteMailFromDB(std::string fileId, std::string account, DbConnection connection)
{
    return Run({LogKindReporting, "DeleteMailFromDB"}, std::move(connection), ReportingStatement::DeleteMail,
               [&](soci::session& session, const std::string& text) {
                   OwnRow(session << text, fileId, account);
               });
}

// Changes MailStatus of the same rows DeleteMailFromDB would delete. The inner parentheses bind
// :status first, because it comes before the OWN_ROW placeholders in the statement, and then hand
// the query on to OwnRow.
bool CReporting::SetMailStatus(std::string fileId, std::string account, int status, DbConnection connection)
{
    return Run({LogKindReporting, "SetMailStatus"}, std::move(connection), ReportingStatement::SetMailStatus,
               [&](soci::session& session, const std::string& text) {
                   OwnRow((session << text, soci::use(status)), fileId, account);
               });
}

// Empty when the query failed. Otherwise it is true for an own row or for any row of that ID
// without account name, since no size or arrival time narrows the search.
std::optional<bool> CReporting::MailExistsInDB(std::string fileId, std::string account, DbConnection connection)
{
    const std::optional<MailRow> row =
        FindMailRow(std::move(fileId), std::move(account), std::nullopt, std::nullopt, std::move(connection));
    if (!row)
        return std::nullopt;
    return *row != MailRow::None;
}

std::optional<MailRow> CReporting::FindMailRow(std::string fileId, std::string account,
                                               std::optional<std::uint64_t> listedBytes,
                                               std::optional<platform::TimePoint> arrived, DbConnection connection)
{
    return SelectMailRow(ReportingStatement::CountMailRows, fileId, account, listedBytes, arrived, std::nullopt,
                         std::move(connection));
}

// Counts only rows with PullDate at or after `since`. The time is converted to a local std::tm,
// the form WriteMailIDToDB stores.
std::optional<MailRow> CReporting::FindMailRowSince(std::string fileId, std::string account, platform::TimePoint since,
                                                    std::optional<std::uint64_t> listedBytes,
                                                    std::optional<platform::TimePoint> arrived, DbConnection connection)
{
    return SelectMailRow(ReportingStatement::CountMailRowsSince, fileId, account, listedBytes, arrived,
                         platform::LocalTime(since), std::move(connection));
}

// Runs a COUNT_MAIL_ROWS statement, which returns three counts for the file ID, and picks the
// answer from them. The result is Own when the account has a row; otherwise it is WithoutAccount
// or None, judged from the rows without account name. The result is empty when the statement
// failed.
std::optional<MailRow> CReporting::SelectMailRow(ReportingStatement statement, const std::string& fileId,
                                                 const std::string& account, std::optional<std::uint64_t> listedBytes,
                                                 std::optional<platform::TimePoint> arrived,
                                                 std::optional<std::tm> since, DbConnection connection)
{
    // A row holds the listed size in KB rounded to two decimals, in a MySQL float column to
    // its single precision as well: a row within that of the listed size may be the mail.
    const double size = static_cast<double>(listedBytes.value_or(0)) / 1024.0;
    // 0.005 is half the step of two-decimal rounding, and size * 1e-6 covers the relative error of
    // a single-precision float. For 10240 listed bytes, size is 10.0 and tolerance is 0.00501: a
    // row of 10.00 matches, while one of 10.01 does not.
    const double tolerance = 0.005 + size * 1e-6;
    // A row pulled before the mail reached the mailbox cannot be that mail's.
    const std::tm pulledFrom = platform::LocalTime(arrived.value_or(platform::TimePoint{}) - kPullDateSlack);
    // With no arrival time the bound is passed as NULL. `PullDate < NULL` is never true, so no row
    // is excluded by date.
    soci::indicator pulledFromBound = arrived ? soci::i_ok : soci::i_null;
    int own = 0;
    int withoutAccount = 0;
    int withoutAccountOfTheMail = 0;
    const bool answered = Run({LogKindReceive, nullptr}, std::move(connection), statement,
                              [&](soci::session& session, const std::string& text) {
                                  // Runs when `query` goes out of scope.
                                  soci::details::once_temp_type query = session << text;
                                  // Positional bindings in the order of COUNT_MAIL_ROWS: :account,
                                  // :pulledFrom, :size, :tolerance, :file.
                                  query, soci::use(account), soci::use(pulledFrom, pulledFromBound), soci::use(size),
                                      soci::use(tolerance), soci::use(fileId);
                                  // CountMailRowsSince appends `PullDate >= :since` after :file,
                                  // so :since is bound last.
                                  if (since)
                                      query, soci::use(*since);
                                  // Receives the three COUNT columns in the order the statement
                                  // selects them.
                                  query, soci::into(own), soci::into(withoutAccount),
                                      soci::into(withoutAccountOfTheMail);
                              });
    if (!answered)
        return std::nullopt;
    // An own row decides the answer, whatever the rows without account name say.
    if (own > 0)
        return MailRow::Own;
    // With a listed size, only rows without account name that fit both size and date count;
    // without a size, any such row counts. A 20 KB row checked against a mail listed at 10240
    // bytes therefore gives WithoutAccount only when no size is passed.
    const int counted = listedBytes ? withoutAccountOfTheMail : withoutAccount;
    return counted > 0 ? MailRow::WithoutAccount : MailRow::None;
}

CReporting::PullDate CReporting::GetPullDate(std::string fileId, std::string account, DbConnection connection)
{
    return SelectPullDate(ReportingStatement::SelectPullDate, fileId, account, std::nullopt, std::move(connection));
}

CReporting::PullDate CReporting::GetPullDateSince(std::string fileId, std::string account, platform::TimePoint since,
                                                  DbConnection connection)
{
    return SelectPullDate(ReportingStatement::SelectPullDateSince, fileId, account, platform::LocalTime(since),
                          std::move(connection));
}

// Reads the PullDate of the mail's own row, or of a row without account name when the account has
// none. It returns a temporary failure carrying m_strLastFailure when the statement failed, and an
// empty value when no row matched or the date is NULL. Otherwise it returns the date as local
// time.
CReporting::PullDate CReporting::SelectPullDate(ReportingStatement statement, const std::string& fileId,
                                                const std::string& account, std::optional<std::tm> since,
                                                DbConnection connection)
{
    std::optional<platform::TimePoint> pulled;
    const bool answered = Run({LogKindReporting, nullptr}, std::move(connection), statement,
                              [&](soci::session& session, const std::string& text) {
                                  std::tm value{};
                                  soci::indicator indicator = soci::i_ok;
                                  // :since follows the four OWN_ROW bindings because the Since
                                  // statement appends it after that clause.
                                  if (since)
                                      OwnRow(session << text, fileId, account), soci::use(*since), soci::into(value, indicator);
                                  else
                                      OwnRow(session << text, fileId, account), soci::into(value, indicator);
                                  // got_data() is false when no row matched, and the indicator is
                                  // i_null for a NULL date; in both cases `pulled` stays empty.
                                  if (session.got_data() && indicator == soci::i_ok)
                                      pulled = FromLocalTm(value);
                              });
    if (!answered)
        return platform::TemporaryFailure(m_strLastFailure);
    return pulled;
}

// Raises the mail's NrOfRetries by one and returns true only when that was done. It returns false
// when reporting is disabled, the file ID is empty, the read fails, no row matches, or the count
// has already reached m_env.maxDeliveryRetries. With a limit of 3, a stored 2 becomes 3 and
// returns true, while a stored 3 returns false.
bool CReporting::IncrementRetries(std::string fileId, std::string account, DbConnection connection)
{
    if (fileId.empty() || m_bEnabled == 0)
        return false;
    std::optional<int> counted;
    // Passed without std::move because the connection is needed again for SetRetries below.
    const bool read = Run({LogKindSend, nullptr}, connection, ReportingStatement::SelectRetries,
                          [&](soci::session& session, const std::string& text) {
                              int retries = 0;
                              soci::indicator indicator = soci::i_ok;
                              OwnRow(session << text, fileId, account), soci::into(retries, indicator);
                              if (session.got_data())
                                  counted = indicator == soci::i_ok && retries > 0 ? retries : 0;
                          });
    // Without a row the mail cannot be counted, so it is not kept for another attempt.
    if (!read || !counted || *counted >= m_env.maxDeliveryRetries)
        return false;
    return SetRetries(fileId, account, *counted + 1, std::move(connection));
}

// Overwrites NrOfRetries of the mail's rows with `count`. It returns false for an empty file ID or
// a failed statement.
bool CReporting::SetRetries(std::string fileId, std::string account, int count, DbConnection connection)
{
    if (fileId.empty())
        return false;
    return Run({LogKindSend, nullptr}, std::move(connection), ReportingStatement::SetRetries,
               [&](soci::session& session, const std::string& text) {
                   OwnRow((session << text, soci::use(count)), fileId, account);
               });
}

// Returns MailStatusOnServer unless a row yields a non-NULL, non-negative status. An empty ID, a
// failed query, no row, a NULL value and a negative value all give that default.
int CReporting::GetMailStatus(std::string fileId, std::string account, DbConnection connection)
{
    int status = MailStatusOnServer;
    if (fileId.empty())
        return status;
    Run({LogKindReporting, nullptr}, std::move(connection), ReportingStatement::SelectMailStatus,
        [&](soci::session& session, const std::string& text) {
            int value = 0;
            soci::indicator indicator = soci::i_ok;
            OwnRow(session << text, fileId, account),
                soci::into(value, indicator);
            if (session.got_data() && indicator == soci::i_ok && value >= 0)
                status = value;
        });
    return status;
}

// Counts rows pulled from local midnight today up to midnight of the next day, optionally limited
// to one MailStatus. It returns 0 when the query fails, the same as when there is no row.
int CReporting::CountToday(std::optional<int> status, DbConnection connection)
{
    const std::tm now = platform::LocalTime(Clock().Now());
    const std::tm dayStart = platform::LocalTime(platform::MakeLocalTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday));
    // Built from tm_mday + 1; COUNT_TODAY compares with `<`, so a row stamped exactly at that
    // midnight is not counted for today.
    const std::tm dayEnd = platform::LocalTime(platform::MakeLocalTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday + 1));
    // A named value for soci::use to bind; it is unused when no status is given.
    const int wanted = status.value_or(0);
    const std::optional<int> count = QueryCount(
        {LogKindReporting, nullptr}, std::move(connection),
        status ? ReportingStatement::CountTodayByStatus : ReportingStatement::CountToday,
        [&](soci::session& session, const std::string& text, int& result) {
            // :status precedes the two dates in COUNT_TODAY_BY_STATUS, so it is bound first.
            if (status)
                session << text, soci::use(wanted), soci::use(dayStart), soci::use(dayEnd), soci::into(result);
            else
                session << text, soci::use(dayStart), soci::use(dayEnd), soci::into(result);
        });
    return count.value_or(0);
}

int CReporting::CountPulledMails(DbConnection connection) { return CountToday(std::nullopt, std::move(connection)); }

int CReporting::CountDeliveredMails(DbConnection connection)
{
    return CountToday(MailStatusDelivered, std::move(connection));
}

int CReporting::CountFailedMails(DbConnection connection) { return CountToday(MailStatusFailed, std::move(connection)); }
