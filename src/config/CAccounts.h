// CAccounts: one external mailbox the receive run empties, its spool folder, its members and
// the mails it left on the server to delete later. Owned by CMasterConfig; owns its members.
// Not copyable. One thread. The password is plain text in memory and zeroed on destruction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/CSMTPConfig.h"
#include "config/DeleteSchedule.h"
#include "config/DomainMember.h"
#include "platform/Clock.h"

class CMasterConfig;

enum AccountServerType {
    ServerTypePop3 = 0,
    ServerTypeImap = 1,
    ServerTypeSpop3 = 2,  // POP3 over TLS
    ServerTypeSimap = 3,  // IMAP over TLS
};

// The port a server type uses when a file gives none that is usable.
int DefaultPortOfServerType(int servertype);

class CAccounts {
public:
    // The time-out and the SMTP server come from `config`; the spool folder is the
    // configuration's data folder followed by the name. The name must have been checked.
    CAccounts(const std::string& name, const CMasterConfig& config);
    CAccounts(const CAccounts&) = delete;
    CAccounts& operator=(const CAccounts&) = delete;
    virtual ~CAccounts();

    // Every setting back to its default; the delete schedules stay.
    void Reset(const CMasterConfig& config);

    // m_destinations = the pieces of `dest` between ';', trimmed, empty pieces dropped.
    void SplitDestinations();
    int IsMember(const std::string& address) const;

    // The account's server index; an index outside the list falls back to the first default
    // server (stored back), or -1 when there is none.
    int GetSMTPServerIndex(const std::vector<CSMTPConfig>& servers);
    // The same without storing the fallback.
    int SMTPServerIndexIn(const std::vector<CSMTPConfig>& servers) const;

    int FindDeleteSchedule(const std::string& id) const;
    void AddDeleteSchedule(const std::string& id, const platform::IClock& clock);
    // Throws: std::invalid_argument for an index outside the list.
    void MarkDeleteScheduleDeleted(int index);

    int m_bDomainAccount = 0;
    int leavemail = 0;
    int pull = 1;
    int usescheduleddeleting = 0;
    int scheduleddeletingdays = 3;
    // The day counts scheduled deleting takes: a century at most keeps every due date far
    // inside the calendar the program counts in (it ends in 2262).
    static constexpr int kMinScheduledDeletingDays = 0;
    static constexpr int kMaxScheduledDeletingDays = 36500;
    int allowanonymous = 1;
    int sendtopostmaster = 1;
    int timeout = 60;  // seconds
    std::string dest;
    std::vector<std::string> m_destinations;
    std::string destreplace;
    std::string datadir;  // spool folder, no trailing '/'
    std::string m_strName;
    std::string m_PWD;
    std::string m_UID;
    std::string m_POPHOST;
    int servertype = ServerTypePop3;
    int port = 110;
    int m_bSSL = 0;
    std::vector<DeleteSchedule> m_deleteSchedules;
    std::vector<std::unique_ptr<DomainMember>> m_members;
    int m_nSmtpServer = -1;
    int ADImportOnlyPrimary = 1;
    // SHA-256 of the mailbox server's certificate (hex) for a self-signed certificate; empty:
    // the certificate must be valid for the host name.
    std::string m_strPinnedFingerprint;
};
