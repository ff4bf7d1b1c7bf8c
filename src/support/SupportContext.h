// SupportContext: what a support report needs from the application besides the
// configuration: the log writer, the program title, where the report goes, the name server
// for the support domain's mail exchanger (tests inject one), the clock that dates the ZIP, the
// program's folder (where the legacy configuration file is read) and the report's size limits.
// A value made by the caller for one report.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Dns.h"
#include "support/SupportReportContents.h"

class CLogging;

namespace support {

// The support team's address. The domain is reserved for examples, so a build that was never
// given the real address sends nothing to anybody by mistake.
inline constexpr const char* kSupportAddress = "support@sorvane-support.example";

struct SupportContext {
    const CLogging* log = nullptr;
    std::string productTitle;  // the program title (CSorvane10App::m_strTitle)
    std::string supportAddress = kSupportAddress;
    std::optional<platform::NameServer> dnsServer;  // empty: the resolver's name servers
    std::string computerName;                       // for EHLO; empty: this machine's host name
    std::string dnsDomain;
    std::chrono::milliseconds timeout{60000};       // the SMTP connection's, and the MX question's
    // The report's session as a whole, the MX question and the reply to the end of data
    // included: the console waits no longer.
    std::chrono::milliseconds sessionLimit{120000};
    const platform::IClock* clock = &platform::DefaultClock();
    std::string programFolder;  // ends with '/'; empty: no legacy configuration file is taken
    SupportReportContents::Limits limits;
};

}  // namespace support
