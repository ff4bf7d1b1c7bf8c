// MailHeaderType: the type code the parsed mail gives each header line, looked up by the
// header name without regard to case. The codes are plain numbers, not bit sets; stored
// files and the recipient code compare them as numbers. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvSpamScanFramework {

enum MailHeaderType : uint16_t {
    HeaderOther = 0x1,
    HeaderTo = 0x2,
    HeaderFrom = 0x4,
    HeaderContentType = 0x8,
    HeaderBcc = 0x10,
    HeaderCc = 0x20,
    HeaderTelmoraRcpt = 0x25,
    HeaderTelmoraAntispam = 0x29,
    HeaderDomainKeySignature = 0x30,
    HeaderSubject = 0x40,
    HeaderDate = 0x80,
    HeaderMessageId = 0x90,
    HeaderXRcptTo = 0x100,
    HeaderEnvelopeTo = 0x120,
    HeaderXRecipient = 0x140,
    HeaderXTo = 0x160,
    HeaderDeliveredTo = 0x180,
    HeaderReturnPath = 0x190,
    HeaderXEnvelopeTo = 0x200,
    HeaderReceived = 0x210,
    HeaderXOriginalTo = 0x220,
    HeaderXSender = 0x230,
    HeaderXLyris = 0x240,
    HeaderXReceiver = 0x246,
    HeaderTelmoraSent = 0x248,
    HeaderReplyTo = 0x250,
};

MailHeaderType HeaderTypeOfName(std::string_view name);

}  // namespace kvSpamScanFramework
