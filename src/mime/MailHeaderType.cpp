/*
 * Looks up a header name's type code by a linear search through the 25 table entries, comparing
 * names without regard to case. The first matching entry wins, and any name not in the table is
 * HeaderOther.
 */
#include "mime/MailHeaderType.h"

#include <array>
#include <utility>

#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

constexpr std::array<std::pair<std::string_view, MailHeaderType>, 25> kHeaderTypes{{
    {"To", HeaderTo},
    {"From", HeaderFrom},
    {"Content-Type", HeaderContentType},
    {"BCC", HeaderBcc},
    {"CC", HeaderCc},
    {"X-Telmora-RCPT", HeaderTelmoraRcpt},
    {"X-TelmoraAntispam", HeaderTelmoraAntispam},
    {"DomainKey-Signature", HeaderDomainKeySignature},
    {"Subject", HeaderSubject},
    {"Date", HeaderDate},
    {"Message-ID", HeaderMessageId},
    {"X-RCPT-TO", HeaderXRcptTo},
    {"ENVELOPE-TO", HeaderEnvelopeTo},
    {"X-RECIPIENT", HeaderXRecipient},
    {"X-To", HeaderXTo},
    {"Delivered-To", HeaderDeliveredTo},
    {"Return-Path", HeaderReturnPath},
    {"X-ENVELOPE-TO", HeaderXEnvelopeTo},
    {"RECEIVED", HeaderReceived},
    {"X-ORIGINAL-TO", HeaderXOriginalTo},
    {"X-SENDER", HeaderXSender},
    {"X-LYRIS", HeaderXLyris},
    {"x-receiver", HeaderXReceiver},
    {"X-Telmora-SENT", HeaderTelmoraSent},
    {"Reply-To", HeaderReplyTo},
}};

}  // namespace

MailHeaderType HeaderTypeOfName(std::string_view name)
{
    // The comparison ignores case, so the lower-case "x-receiver" entry also matches "X-Receiver".
    for (const auto& [headerName, type] : kHeaderTypes)
        if (util::EqualsNoCase(name, headerName))
            return type;
    // Any name not in the table, the empty name included, gets HeaderOther (0x1).
    return HeaderOther;
}

}  // namespace kvSpamScanFramework
