// TestSMTPServer: the connection test of one configured SMTP server. Sends a test mail from
// the server's postmaster address to the same address and leaves a result text in the record
// (m_strTestResult) for the console. The mail and the log show the password as "***". The
// connection checks the server certificate as the record says (its pinned fingerprint, else the
// trust store); without a host, the postmaster domain's MX host is asked (CUtility::GetMXServer).
// Runs on the caller's thread (the console's, which it holds): every wait is limited by the
// server's time-out, and the whole test, the MX question and the reply to the end of data
// included, by the context's session limit. A reply to the end of data that does not come is
// told as "not confirmed: the test mail may have arrived".
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Dns.h"

class CLogging;
class CSMTPConfig;

struct SmtpTestContext {
    const CLogging* log = nullptr;
    std::string productTitle;   // shown in X-Mailer: "Telmora Sorvane Version: <title>"
    std::string computerName;   // for EHLO/HELO; empty: this machine's host name
    std::string dnsDomain;
    std::optional<platform::NameServer> dnsServer;  // for the MX question when no host is set
    const platform::IClock* clock = &platform::DefaultClock();
    std::chrono::milliseconds sessionLimit{120000};
};

// 0 when the test mail was sent, 1 otherwise.
// Throws: CSMTPException for TLS failures of the connect (550, 551) and failures while
// sending (socket errors, TLS) or at QUIT, after the result text was stored.
int TestSMTPServer(CSMTPConfig& server, const SmtpTestContext& context);
