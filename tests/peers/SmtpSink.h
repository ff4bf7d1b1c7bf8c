// An SMTP sink for the tests: tests/peers/smtp_sink.py (aiosmtpd, run by /usr/bin/python3) on
// 127.0.0.1 with a free port and a temporary folder, stopped when the object dies. It records
// every accepted mail (envelope, content as taken, DATA bytes as they came over the wire) and
// can require authentication (PLAIN, LOGIN, CRAM-MD5, NTLMv2), speak TLS from the first byte
// (with the test CA's localhost certificate or another one), refuse recipients whose local part
// starts with "refuse" (550) or "tempfail" (452), answer MAIL FROM, RCPT TO, the DATA command or
// the end of data with a chosen reply, drop the connection at MAIL FROM or in DATA, never answer
// MAIL FROM or the end of data, send "250-scanning" lines before the end of data's reply, or
// delay. After a 421 reply it closes the connection, as a real server does.
// A sink that cannot start makes the constructor throw, so the test fails.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "peers/PeerProcess.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/TempDir.h"

namespace testsupport {

struct SmtpSinkOptions {
    bool implicitTls = false;
    // The certificate of the TLS sink; null: the test CA's certificate for localhost.
    const ServerCertificate* certificate = nullptr;
    std::string user;      // empty: no AUTH offered
    std::string password;
    std::string mechanisms = "PLAIN,LOGIN,CRAM-MD5,NTLM";
    bool authRequired = false;
    std::string dataReply;        // e.g. "451 4.3.0 try later"; "stall": never answered; "drop": the
                                  // mail is recorded and the connection closed without a reply; empty: 250
    bool quitStalls = false;      // QUIT is never answered (see QuitWaits)
    std::string refuseDataContaining;  // refuse a mail holding this text (not recorded); empty: none
    std::string refuseReply;           // the reply refusing it; empty: "554 5.7.1 content refused"
    int dropAfterDataLines = 0;   // 0: never
    // The greeting of every session instead of 220 (such as "421 4.3.2 busy"), the connection
    // closed after it; empty: 220.
    std::string greetingReply;
    // The reply to every MAIL FROM (any line, one out of the protocol too); "drop" closes the
    // connection there instead, "stall" never answers; empty: 250.
    std::string mailFromReply;
    // The reply to every RCPT TO (any line); empty: 250, or the refusals above.
    std::string rcptToReply;
    // The reply to the DATA command instead of 354 (any line), for the first
    // `dataCommandRefusals` transactions that reach it (0: every one); empty: 354.
    std::string dataCommandReply;
    int dataCommandRefusals = 0;
    double delaySeconds = 0;      // before each RCPT and end-of-data reply
    // "250-scanning" lines before the reply to the end of data, each `scanningEverySeconds`
    // after the one before (a server that scans every mail first).
    int scanningLines = 0;
    double scanningEverySeconds = 1;
    // The AUTH LOGIN prompts as "<user prompt>|<password prompt>"; empty: "Username:|Password:".
    std::string loginPrompts;
    // The largest mail taken (a larger one is refused with 552), announced as SIZE in the EHLO
    // reply; 0: aiosmtpd's own limit of 32 MiB.
    long long dataSizeLimit = 0;
};

struct RecordedMail {
    std::string mailFrom;
    std::vector<std::string> recipients;
    std::string authUser;  // empty when the session was not authenticated
    std::string content;   // as the server took it (dot-unstuffed)
    std::string wire;      // the DATA bytes as sent, up to and including ".\r\n"
};

class SmtpSink {
public:
    explicit SmtpSink(SmtpSinkOptions options = {});
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;
    ~SmtpSink();

    int Port() const { return m_port; }
    // Every mail recorded so far, in the order received.
    std::vector<RecordedMail> Mails() const;
    // How many mails were recorded so far, without reading them.
    size_t MailCount() const;
    std::string LogText() const;
    // With quitStalls: for each session whose client has closed after its QUIT, how long it
    // waited for the answer before it closed, in the order they closed.
    std::vector<std::chrono::milliseconds> QuitWaits() const;

private:
    TempDir m_folder;
    int m_port = 0;
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
