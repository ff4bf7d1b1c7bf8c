// CSMTPConfig: one outgoing mail server of the server list (how to reach it, how to log in,
// its postmaster and which warning mails go there). A copyable value; the password is plain
// text in memory and is zeroed when the record dies. One thread.
#pragma once

#include <string>
#include <vector>

enum SmtpAuthMethod {
    SmtpAuthNotSet = -1,
    SmtpAuthNone = 0,
    SmtpAuthCramMd5 = 1,
    SmtpAuthLogin = 2,
    SmtpAuthPlain = 3,
    SmtpAuthNtlm = 4,
    SmtpAuthAuto = 5,
};

class CSMTPConfig {
public:
    CSMTPConfig() = default;
    CSMTPConfig(std::string name, std::string host, int port, std::string postmaster, int authMethod,
                std::string user, std::string pass, int useSSL, int sendNotificationsToPM, int pop3,
                int smtp, int sendFromPM, int smtpRetries, int defaultServer);
    CSMTPConfig(const CSMTPConfig& other);
    CSMTPConfig& operator=(const CSMTPConfig& other);
    virtual ~CSMTPConfig();

    // Back to the defaults of a new record with the given time-out. The credentials are cleared
    // too, so a record reused for the next server never carries the previous one's login.
    void Reset(int smtptimeout);
    // Whether the postmaster is told of mails this server did not deliver (SendNotificationsToPM
    // with its SMTP switch).
    bool WarnsOfDeliveryFailures() const { return SendNotificationsToPM != 0 && SMTP != 0; }

    std::string Name;
    int AuthMethod = SmtpAuthNotSet;
    std::string User;
    std::string Pass;
    std::string Host;  // may end in ":port"
    std::string Postmaster;
    int Port = 25;
    int Timeout = 60;  // seconds
    int UseSSL = 0;
    int DefaultServer = 0;
    int SendNotificationsToPM = 1;
    int POP3 = 1;
    int SMTP = 1;
    int sendfrompm = 1;
    int smtpretries = 1;
    // SHA-256 of the server's certificate (hex) for servers with a self-signed certificate;
    // empty: the certificate must be valid for the host name.
    std::string m_strPinnedFingerprint;
    std::string m_strTestResult;  // last connection test; neither stored nor copied
};

// Where a server record is reached: "host:port" in Host names its own port, else Port holds.
struct SmtpEndpoint {
    std::string host;
    int port;
};
SmtpEndpoint EndpointOf(const CSMTPConfig& server);

// Index of the first record with DefaultServer set, -1 when none.
int FindFirstDefaultServer(const std::vector<CSMTPConfig>& servers);
