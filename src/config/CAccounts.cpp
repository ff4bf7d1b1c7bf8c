/*
 * Builds an account from the configuration, splits its destination text and looks up its members,
 * SMTP server and delete schedules. The constructor calls Reset first, which clears the name and
 * the spool folder, and only then sets both, so that order must stay. Delete schedules are added
 * with a due date scheduleddeletingdays past the clock's time and are found by id without regard
 * to case.
 */
#include "config/CAccounts.h"

#include <stdexcept>

#include "config/CMasterConfig.h"
#include "util/Text.h"
#include "platform/SecureClear.h"

int DefaultPortOfServerType(int servertype)
{
    switch (servertype) {
    case ServerTypeImap: return 143;
    case ServerTypeSpop3: return 995;
    case ServerTypeSimap: return 993;
    // Plain POP3 and every unknown type get 110.
    default: return 110;
    }
}

CAccounts::CAccounts(const std::string& name, const CMasterConfig& config)
{
    Reset(config);
    datadir = config.m_strDataFolder + name;
    m_strName = name;
}

CAccounts::~CAccounts()
{
    // The password is zeroed before the string's memory is freed.
    platform::SecureClear(m_PWD);
}

void CAccounts::Reset(const CMasterConfig& config)
{
    m_bDomainAccount = 0;
    leavemail = 0;
    pull = 1;
    usescheduleddeleting = 0;
    scheduleddeletingdays = 3;
    allowanonymous = 1;
    sendtopostmaster = 1;
    // The time-out follows the configuration's POP time-out, not the member default of 60.
    timeout = config.poptimeout;
    dest.clear();
    m_destinations.clear();
    destreplace.clear();
    datadir.clear();
    m_strName.clear();
    platform::SecureClear(m_PWD);
    m_UID.clear();
    m_POPHOST.clear();
    servertype = ServerTypePop3;
    port = 110;
    m_bSSL = 0;
    m_members.clear();
    // The first default server of the configuration, or -1 when it has none.
    m_nSmtpServer = FindFirstDefaultServer(config.m_smtpServers);
    ADImportOnlyPrimary = 1;
    m_strPinnedFingerprint.clear();
}

void CAccounts::SplitDestinations()
{
    m_destinations.clear();
    size_t start = 0;
    // The `<=` takes the piece after the last ';' as well: "a;;b" gives "a", then an empty piece
    // that is dropped, then "b", and start becomes 5, past the size of 4, which ends the loop.
    while (start <= dest.size()) {
        size_t end = dest.find(';', start);
        if (end == std::string::npos)
            end = dest.size();
        std::string piece = util::Trim(dest.substr(start, end - start));
        // An empty piece (empty dest, ";;" or a trailing ';') would become an empty recipient.
        if (!piece.empty())
            m_destinations.push_back(std::move(piece));
        start = end + 1;
    }
}

int CAccounts::IsMember(const std::string& address) const
{
    for (const auto& member : m_members)
        if (util::EqualsNoCase(member->EMAIL, address))
            return 1;
    return 0;
}

int CAccounts::GetSMTPServerIndex(const std::vector<CSMTPConfig>& servers)
{
    m_nSmtpServer = SMTPServerIndexIn(servers);
    return m_nSmtpServer;
}

int CAccounts::SMTPServerIndexIn(const std::vector<CSMTPConfig>& servers) const
{
    // A stored index still inside the list is kept; -1 or a stale index after servers were removed
    // falls back.
    if (m_nSmtpServer >= 0 && m_nSmtpServer < static_cast<int>(servers.size()))
        return m_nSmtpServer;
    return FindFirstDefaultServer(servers);
}

int CAccounts::FindDeleteSchedule(const std::string& id) const
{
    for (size_t i = 0; i < m_deleteSchedules.size(); ++i)
        if (util::EqualsNoCase(m_deleteSchedules[i].ID, id))
            return static_cast<int>(i);
    return -1;
}

void CAccounts::AddDeleteSchedule(const std::string& id, const platform::IClock& clock)
{
    // Due scheduleddeletingdays local days after now, stored as text in kDeleteScheduleDateFormat
    // with status new.
    const platform::TimePoint due = platform::AddLocalDays(clock.Now(), scheduleddeletingdays);
    m_deleteSchedules.push_back({id, platform::FormatLocalTime(due, kDeleteScheduleDateFormat), DeleteScheduleNew});
}

void CAccounts::MarkDeleteScheduleDeleted(int index)
{
    if (index < 0 || index >= static_cast<int>(m_deleteSchedules.size()))
        throw std::invalid_argument("delete schedule index out of range");
    m_deleteSchedules[static_cast<size_t>(index)].status = DeleteScheduleDeleted;
}
