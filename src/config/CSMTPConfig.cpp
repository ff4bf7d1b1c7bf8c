/*
 * Builds, copies, resets and destroys outgoing-server records, clearing the password with
 * SecureClear when a record dies and both credentials when it is reset. The free functions read a
 * list of records: the first marked default, and the host and port a record is reached at.
 */
#include "config/CSMTPConfig.h"

#include <cstdlib>
#include <utility>

#include "platform/SecureClear.h"

CSMTPConfig::CSMTPConfig(std::string name, std::string host, int port, std::string postmaster,
                         int authMethod, std::string user, std::string pass, int useSSL,
                         int sendNotificationsToPM, int pop3, int smtp, int sendFromPM,
                         int smtpRetries, int defaultServer)
    : Name(std::move(name)),
      AuthMethod(authMethod),
      User(std::move(user)),
      Pass(std::move(pass)),
      Host(std::move(host)),
      Postmaster(std::move(postmaster)),
      Port(port),
      UseSSL(useSSL),
      DefaultServer(defaultServer),
      SendNotificationsToPM(sendNotificationsToPM),
      POP3(pop3),
      SMTP(smtp),
      sendfrompm(sendFromPM),
      smtpretries(smtpRetries)
{
}

// Members start from their defaults and are then assigned, so m_strTestResult, which operator=
// leaves alone, stays empty in a copy.
CSMTPConfig::CSMTPConfig(const CSMTPConfig& other)
{
    *this = other;
}

CSMTPConfig& CSMTPConfig::operator=(const CSMTPConfig& other)
{
    // Self-assignment returns at once.
    if (this == &other)
        return *this;
    // Every stored field is copied, including the pinned fingerprint and Timeout; only
    // m_strTestResult keeps the target's own value.
    Name = other.Name;
    AuthMethod = other.AuthMethod;
    User = other.User;
    Pass = other.Pass;
    Host = other.Host;
    Postmaster = other.Postmaster;
    Port = other.Port;
    Timeout = other.Timeout;
    UseSSL = other.UseSSL;
    DefaultServer = other.DefaultServer;
    SendNotificationsToPM = other.SendNotificationsToPM;
    POP3 = other.POP3;
    SMTP = other.SMTP;
    sendfrompm = other.sendfrompm;
    smtpretries = other.smtpretries;
    m_strPinnedFingerprint = other.m_strPinnedFingerprint;
    return *this;
}

CSMTPConfig::~CSMTPConfig()
{
    platform::SecureClear(Pass);
}

void CSMTPConfig::Reset(int smtptimeout)
{
    Name.clear();
    Host.clear();
    Postmaster.clear();
    platform::SecureClear(User);
    platform::SecureClear(Pass);
    // Unlike a default-constructed record, whose Timeout is 60, the time-out comes from the
    // caller.
    AuthMethod = SmtpAuthNotSet;
    UseSSL = 0;
    DefaultServer = 0;
    Port = 25;
    SendNotificationsToPM = 1;
    POP3 = 1;
    SMTP = 1;
    sendfrompm = 1;
    smtpretries = 1;
    m_strPinnedFingerprint.clear();
    Timeout = smtptimeout;
}

int FindFirstDefaultServer(const std::vector<CSMTPConfig>& servers)
{
    // Only the first flagged record is returned; later records with DefaultServer set are passed
    // over.
    for (size_t i = 0; i < servers.size(); ++i)
        if (servers[i].DefaultServer)
            return static_cast<int>(i);
    return -1;
}

SmtpEndpoint EndpointOf(const CSMTPConfig& server)
{
    // The split is at the first colon: "mail.host:587" gives host "mail.host" and port 587
    // whatever Port holds; text after the colon that atoi cannot read gives port 0.
    const size_t colon = server.Host.find(':');
    if (colon == std::string::npos)
        return {server.Host, server.Port};
    return {server.Host.substr(0, colon), std::atoi(server.Host.c_str() + colon + 1)};
}
