#include "delivery/RoutingRules.h"

#include <algorithm>
#include <chrono>

#include "delivery/DeliveryLog.h"
#include "engine/RuleEvaluator.h"

namespace {

RuleMailValues ValuesOf(const kvSpamScanFramework::CMessage& message, const std::string& lastRecipient,
                        long long mailSize)
{
    RuleMailValues values;
    values.header = message.m_strHeaderText;
    values.recipient = lastRecipient;
    values.from = message.m_strFrom;
    values.subject = message.m_strSubject;
    // At delivery the body condition looks at the mail's Content-Type value.
    values.body = message.m_strContentType;
    values.size = std::to_string(mailSize);
    values.date = message.m_strDate;
    return values;
}

void Apply(CMasterConfig& config, const AppliedRule& applied, std::vector<CSMTPAddress>& recipients)
{
    const std::string& destination = applied.rule->Destination;
    switch (applied.routingTemplate->DistributionType) {
    case MailCopy:
        recipients.emplace_back(destination);
        break;
    case MailOriginal:
        recipients.clear();
        recipients.emplace_back(destination);
        break;
    case MailNoDelivery:
        recipients.clear();
        break;
    case FilesystemCopy:
        config.m_nRoutingFileAction = RoutingFileCopy;
        config.m_strRoutingFileFolder = destination;
        break;
    case FilesystemMove:
        config.m_nRoutingFileAction = RoutingFileMove;
        config.m_strRoutingFileFolder = destination;
        break;
    default:
        break;  // plug-in and receive-only types do nothing at delivery
    }
}

}  // namespace

bool ApplyRoutingRules(CMasterConfig& config, const CLogging& log, const kvSpamScanFramework::CMessage& message,
                       const std::string& lastRecipient, long long mailSize,
                       std::vector<CSMTPAddress>& envelopeRecipients)
{
    LogSend(log, "Start routing rules processing");
    LogSend(log, std::to_string(config.m_routingRules.size()) + " rules");
    const auto started = std::chrono::steady_clock::now();
    const RuleEvaluator evaluator(config, RuleDialect::DeliveryRouting, log);
    const RuleEvaluation evaluation = evaluator.Evaluate(ValuesOf(message, lastRecipient, mailSize));
    // A rule that does nothing here (one that acts before the download) keeps no mail waiting.
    const bool judged = std::none_of(evaluation.unjudged.begin(), evaluation.unjudged.end(), [](const AppliedRule& rule) {
        return ActsAtDelivery(rule.routingTemplate->DistributionType);
    });
    // Each applied rule sees the recipients as the rules before it left them; a later file
    // action replaces an earlier one. A mail with a rule unjudged is routed by none: what the
    // others do may rest on what that one would have done.
    if (judged)
        for (const AppliedRule& applied : evaluation.applied)
            Apply(config, applied, envelopeRecipients);
    LogSend(log, "routing time " + SecondsText(std::chrono::steady_clock::now() - started) + " sec");
    return judged;
}
