// The statistics row of a spooled mail, from the mail as parsed: what the receive run writes
// when it stores a mail, and the delivery run for a mail that has none yet. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "mime/CMessage.h"
#include "statistics/_ReportMail.h"

// `bytes`: the mail's size; `status`: MailStatusPulled, or MailStatusFailed for a mail that
// cannot be parsed.
_ReportMail StatisticsRowOf(const kvSpamScanFramework::CMessage& message, const std::string& id,
                            const std::string& account, std::uint64_t bytes, int status);
