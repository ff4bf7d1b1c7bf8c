// The POP3 and IMAP mailbox loops of a receive run. The two differ on purpose: POP3 makes the
// ID first and goes on after a failed mail; IMAP makes the ID after the size limit and the
// header rules and ends the loop after a failed mail.
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>

#include "net/CPOP3Exception.h"
#include "receive/HeaderRules.h"
#include "receive/MailLimits.h"
#include "receive/ReceiveRun.h"
#include "util/FormatText.h"

namespace {

constexpr auto kLatestArrivalAhead = std::chrono::hours(24);

}  // namespace

void ReceiveRun::ReceivePop3()
{
    int count = 0;
    std::uint64_t totalSize = 0;
    m_connection->Stat(count, totalSize);
    if (!m_connection->m_bStatDone)
        return;
    try {
        m_connection->ListUIDs();
    } catch (const CPOP3Exception&) {
        // Without unique IDs the first ID fails and ends the run before any mail is fetched:
        // a mail without a stable name could be received again on every run.
    }
    Log(FormatText("Pop3 MailBox has: %d Emails ", count));
    for (int number = 1; number <= count; ++number)
        if (ReceiveMail(number, count))
            break;
    Log(FormatText("!!! Pull emails Time %f sec. !!!!", SecondsSinceStart()), LogKindTiming);
    if (m_received > 0)
        Log(FormatText("OK %i POP3 Mails Received, Size: %i in %f sec.\n", m_received, m_receivedBytes,
                       SecondsSinceStart()));
}

void ReceiveRun::ReceiveImap()
{
    if (!CheckUidValidity())
        return;
    int count = m_connection->m_nMessageCount;
    Log(FormatText("IMAP MailBox has: %d Emails ", count));
    if (count <= 0)
        return;
    // A listing refused or unusable (a UID that is not a number) leaves every mail unreceived.
    if (auto listed = m_connection->ListIMAP(count); !listed) {
        NoteSessionFailure("the mailbox could not be listed: " + listed.Error().text);
        return;
    }
    if (count <= 0 || !m_connection->m_bStatDone)
        return;
    for (int number = 1; number <= count; ++number)
        if (ReceiveMail(number, count))
            break;
    Log(FormatText("!!! Poll emails Time %f sec. !!!!", SecondsSinceStart()), LogKindTiming);
    if (m_received > 0)
        Log(FormatText("OK %i IMAP Mails Received, Size: %i in %f sec.\n", m_received, m_receivedBytes,
                       SecondsSinceStart()));
}

bool ReceiveRun::ReceiveMail(int number, int count)
{
    Mail mail;
    mail.number = number;
    // POP3 names the mail first, IMAP only once the limit and the rules let it be downloaded;
    // the order shows in which failure stops a run and in the size-limit warning's text.
    if (m_kind == MailboxKind::Pop3)
        mail.id = mail.serverId = MailFileIdOf(number);
    mail.size = SizeOf(number);
    mail.arrived = ArrivalOf(number);
    if (NamePendingDeletion(mail))
        return DeletePendingMail(mail);
    const auto warn = [this](const std::string& subject, const std::string& text) { Warn(subject, text); };
    mail.download = SizeLimitAllowsDownload(m_context, m_kind, number, mail.size, mail.id, warn);
    if (m_headerRules && !HeaderRulesAllowDownload(mail))
        mail.download = false;
    if (m_kind == MailboxKind::Imap)
        mail.id = mail.serverId = MailFileIdOf(number);
    if (mail.download && HandleDuplicate(mail) == Duplicate::LeftOnServer)
        return false;
    if (mail.download) {
        try {
            switch (StoreMail(mail)) {
            case StoreOutcome::Stored:
                break;
            case StoreOutcome::NotStored:
                // The spool that refused this mail would refuse the next ones: they stay on the server.
                return true;
            case StoreOutcome::NotFetched:
                if (SessionBroke(FormatText("the server's answer to the fetch of mail %d did not arrive whole "
                                            "(time-out or broken connection)",
                                            mail.number)))
                    return true;
                break;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            return MailFailed(mail, error);
        }
    }
    return MailCountLimitEndsLoop(m_context, m_kind, number, count, m_received, warn);
}

bool ReceiveRun::SessionBroke(const std::string& failure)
{
    // Every further command of a session out of step fails at once, and none of its
    // deletions can take effect: the mails left go to the next run.
    if (m_connection->IsInStep())
        return false;
    NoteSessionFailure(failure);
    return true;
}

std::uint64_t ReceiveRun::SizeOf(int number)
{
    if (m_kind == MailboxKind::Pop3)
        return m_connection->GetMessageSize(number);
    // The listing gave every size at once; asking the server again per mail costs a round trip.
    return m_connection->m_sizes.at(static_cast<std::size_t>(number) - 1);
}

std::optional<platform::TimePoint> ReceiveRun::ArrivalOf(int number) const
{
    // POP3 tells no date before the download.
    if (m_kind == MailboxKind::Pop3)
        return std::nullopt;
    const auto& arrived = m_connection->m_arrivals.at(static_cast<std::size_t>(number) - 1);
    // A server whose clock runs ahead, or a date past the clock's range, names a day the mail
    // cannot have reached the mailbox on: every row would pass for pulled before the mail, and
    // a mail that a row without account name stands for would be received again. The day
    // allows for zones.
    if (arrived && *arrived > m_runTime + kLatestArrivalAhead)
        return std::nullopt;
    return arrived;
}

bool ReceiveRun::HeaderRulesAllowDownload(const Mail& mail)
{
    CPOP3Buffer header;
    if (m_kind == MailboxKind::Imap) {
        if (auto fetched = m_connection->RetrieveHeaderIMAP(mail.number, header); !fetched)
            throw std::runtime_error(FormatText("the header of IMAP mail %d could not be fetched: %s", mail.number,
                                                fetched.Error().text.c_str()));
    } else {
        m_connection->RetrieveHeader(mail.number, header);
    }
    return ApplyHeaderRules(m_context, m_kind, header, mail.size);
}

bool ReceiveRun::MailFailed(const Mail& mail, const std::exception& error)
{
    LogMailException(mail, error);
    // A mail stored before its deletion failed is delivered; the next session deletes it on the
    // server unread. Any other failed mail stays on the server for the next run. Either way
    // this run did not complete its work.
    const bool stored = dynamic_cast<const DeletionRefused*>(&error) != nullptr;
    const std::string cause = FailureCause(error);
    const std::string failure =
        stored ? FormatText("mail %d (ID %s) is stored; its deletion on the server waits for the next run: %s",
                            mail.number, mail.id.c_str(), cause.c_str())
               : FormatText("mail %d not received: %s", mail.number, cause.c_str());
    ReportFailure(failure);
    NoteSessionFailure(failure);
    // POP3 goes on with the next mail; IMAP ends its loop, leaving the mails after it unreceived.
    return SessionBroke(cause) || m_kind == MailboxKind::Imap;
}

std::string ReceiveRun::FailureCause(const std::exception& error) const
{
    std::string cause = error.what();
    const std::string& bound = m_connection->BreakReason();
    if (!bound.empty() && cause.find(bound) == std::string::npos)
        cause += ": " + bound;
    return cause;
}

void ReceiveRun::LogMailException(const Mail& mail, const std::exception& error)
{
    // The mail's own number, so the line points at the mail on the server that failed.
    const char* format = m_kind == MailboxKind::Pop3 ? " POP3 Mail Receive Exception on email %d error %s"
                                                     : " IMAP Mail Receive Exception on email %d error %s";
    Log(FormatText(format, mail.number, error.what()));
}
