/*
 * Lists the mails of one account over a session that stays open afterwards, and maps a mail ID
 * back to its number in that session. List calls Reopen, which ends any earlier session, connects
 * and fetches the message lists. ListHeader then fetches each header, parses it into a ReportRow
 * and hands the row on when it matches the search. IdOf and NumberOf both rebuild the receive
 * run's file ID from the account name and the server UID, so a message number means something only
 * within the current session.
 */
#include "console/backend/ReportMailbox.h"

#include <algorithm>
#include <cctype>

#include "engine/PreparsedHeaders.h"
#include "mime/CMessage.h"
#include "net/CPOP3Exception.h"
#include "platform/LogLine.h"
#include "spool/MailFileId.h"

namespace console {

namespace {

// The IMAP and SIMAP types speak IMAP; the SPOP3 and SIMAP types connect with TLS.
bool IsImapType(int type) { return type == ServerTypeImap || type == ServerTypeSimap; }
bool IsTlsType(int type) { return type == ServerTypeSpop3 || type == ServerTypeSimap; }

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower away from negative char values, where its
    // behaviour is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool MatchesSearch(const ReportRow& row, const std::string& search)
{
    if (search.empty())
        return true;
    // The search is lowered once, each field on every call: "Inv" matches the subject "Your
    // INVOICE".
    const std::string needle = Lower(search);
    for (const std::string* field : {&row.sender, &row.receiver, &row.subject})
        if (Lower(*field).find(needle) != std::string::npos)
            return true;
    return false;
}

ReportMailbox::ReportMailbox(const CMasterConfig& config, const CLogging& log, const platform::IClock& clock)
    : m_config(config), m_log(log), m_clock(clock)
{
}

ReportMailbox::~ReportMailbox() { End(); }

bool ReportMailbox::IsOpen() const
{
    // An object whose POP3 and IMAP connected flags are both false counts as closed.
    return m_session && (m_session->m_bPOP3Connected || m_session->m_bIMAPConnected);
}

void ReportMailbox::End()
{
    // Without an open connection no closing commands are sent; the object is only dropped.
    if (!IsOpen()) {
        m_session.reset();
        return;
    }
    try {
        m_session->Disconnect(m_bImap ? MailboxProtocolIMAP : MailboxProtocolPOP3, true);
    } catch (const CPOP3Exception& error) {
        m_log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "POP3 disconnect exception " + error.Response() + " ",
                               0);
    }
    m_session.reset();
}

void ReportMailbox::Reopen(const CAccounts& account)
{
    End();
    m_bImap = IsImapType(account.servertype);
    m_session = std::make_unique<CPOP3Connection>(m_log);
    // The account time-out is in seconds; widening before multiplying keeps it from int overflow,
    // e.g. 60 gives 60000 ms.
    m_session->m_dwTimeout = std::chrono::milliseconds(static_cast<long long>(account.timeout) * 1000);
    m_session->m_strPinnedFingerprint = account.m_strPinnedFingerprint;
    m_session->m_nMailSizeKBCopy = m_config.m_nMailSizeKB;
    m_session->Connect(account.m_POPHOST, account.port, account.m_UID, account.m_PWD, IsTlsType(account.servertype),
                       false, m_bImap ? MailboxProtocolIMAP : MailboxProtocolPOP3);
    if (m_bImap) {
        // An empty IMAP mailbox is not listed.
        int count = m_session->m_nMessageCount;
        if (count == 0)
            return;
        // A failed IMAP listing is turned into a CPOP3Exception, so callers catch one exception
        // type for both protocols.
        if (auto listed = m_session->ListIMAP(count); !listed)
            throw CPOP3Exception(MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_LIST_RECEIVE_FAILED),
                                 listed.Error().text);
        return;
    }
    // Stat's count and size are not used here; List and ListUIDs fill the sizes and UIDs that List
    // and NumberOf read.
    int count = 0;
    std::uint64_t size = 0;
    m_session->Stat(count, size);
    m_session->List();
    m_session->ListUIDs();
}

void ReportMailbox::List(const CAccounts& account, const std::string& search,
                         const std::function<void(ReportRow)>& add)
{
    Reopen(account);
    const int count = m_bImap ? static_cast<int>(m_session->m_uids.size()) : static_cast<int>(m_session->m_sizes.size());
    // Numbers are 1-based; the loop stops as soon as the session is no longer open, and the rows
    // handed on before stay with the caller.
    for (int number = 1; number <= count && IsOpen(); ++number)
        ListHeader(account, number, search, add);
}

void ReportMailbox::ListHeader(const CAccounts& account, int number, const std::string& search,
                               const std::function<void(ReportRow)>& add)
{
    CPOP3Buffer header;
    if (m_bImap) {
        // An IMAP header that cannot be fetched skips that mail; the POP3 call has no result to
        // check here.
        if (!m_session->RetrieveHeaderIMAP(number, header))
            return;
    } else {
        m_session->RetrieveHeader(number, header);
    }
    if (header.empty())
        return;
    kvSpamScanFramework::CMessage message(EnabledPreparsedHeaders(m_config), m_log);
    message.LoadFromString(header);
    ReportRow row;
    row.serverIndex = number;
    row.id = IdOf(account, number);
    row.sender = message.m_strFrom;
    row.receiver = message.m_strTo;
    row.subject = message.m_strSubject;
    SplitDateTime(message.m_strDate, row.date, row.time);
    // IMAP sizes come from the 0-based list, hence number - 1; e.g. 3072 bytes give 3.0 KB. at()
    // throws std::out_of_range when the list is shorter than the number.
    row.sizeKb = static_cast<double>(m_bImap ? m_session->m_sizes.at(static_cast<std::size_t>(number) - 1)
                                             : m_session->GetMessageSize(number)) /
                 1024.0;
    row.status = MailStatusOnServer;
    if (MatchesSearch(row, search))
        add(std::move(row));
}

// The ID the receive run gives the mail, so the listing finds its spool files and row.
std::string ReportMailbox::IdOf(const CAccounts& account, int number)
{
    return MakeMailFileId(account.m_strName, m_session->GetMessageUID(number), m_clock);
}

int ReportMailbox::NumberOf(const CAccounts& account, const std::string& id)
{
    // A linear search that rebuilds each ID; the first match wins.
    const int count = static_cast<int>(m_session->m_uids.size());
    for (int number = 1; number <= count; ++number)
        if (IdOf(account, number) == id)
            return number;
    return 0;
}

}  // namespace console
