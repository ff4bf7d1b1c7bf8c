// SendSupportReportMail: composes the support report mail and sends it to the support address
// through the configuration's default SMTP server, or, without one (or without its host), to
// the support address's mail exchanger. The mail is the text body and the report ZIP as its
// one attachment (multipart/mixed), with the X-Mailer "Telmora Telmora Sorvane 10 Version:
// <title>". Connect and send failures are logged to the send log with the server's last
// reply; a missing attachment to the receive log. A QUIT that fails after the server took the
// mail does not undo the send: it is logged and the result stays Sent. A server that took the
// whole mail and gave no reply to its end (within the wait, or before the session's end) leaves
// it NotConfirmed: it may have arrived. Never throws: SMTP client exceptions are logged and give
// NotSent. Main thread; blocks for at most the context's time-out per network wait and its
// session limit in all. The session greets with EHLO also without authentication, so that a
// server's size limit (SIZE) is known before the mail goes: `fitToSizeLimit` gets it then and
// returns the mail's text, having made the attachment at the same path fit where it had to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/SupportContext.h"

class CMasterConfig;

namespace support {

// The mail's text once the report is fitted to the server's size limit; none where nothing of
// it fits, and the mail does not go.
using FitToSizeLimit = std::function<std::optional<std::string>(std::uint64_t sizeLimit)>;

enum class ReportMailResult { Sent, NotSent, NotConfirmed };

ReportMailResult SendSupportReportMail(const CMasterConfig& config, const SupportContext& context,
                                       const std::string& subject, const std::string& sender, const std::string& body,
                                       const std::string& attachmentPath, const FitToSizeLimit& fitToSizeLimit = {});

}  // namespace support
