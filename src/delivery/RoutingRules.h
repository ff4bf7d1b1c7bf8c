// ApplyRoutingRules: the routing step of the delivery of one mail. Every routing rule of the
// configuration is judged by the shared RuleEvaluator (the one that also judges the header
// rules before a download) against the mail's values; each rule that applies acts on the
// envelope recipients (add, replace, remove all) or sets the pending routing file action of
// the configuration (copy or move the delivered file into a folder), which the delivery run
// performs after a successful delivery. Logs to the send log. One thread.
// While the spam-lists file cannot be read, a mail for which a rule that acts at delivery reaches
// a condition on one of its lists is not routed at all: no rule acts, and the result says the
// mail must wait.
#pragma once

#include <string>
#include <vector>

#include "config/CMasterConfig.h"
#include "mime/CMessage.h"
#include "mime/CSMTPAddress.h"

class CLogging;

// False when the mail cannot be routed now (see above); true when every rule was judged.
[[nodiscard]] bool ApplyRoutingRules(CMasterConfig& config, const CLogging& log,
                                     const kvSpamScanFramework::CMessage& message, const std::string& lastRecipient,
                                     long long mailSize, std::vector<CSMTPAddress>& envelopeRecipients);
