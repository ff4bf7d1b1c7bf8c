#include "receive/HeaderRules.h"

#include <algorithm>
#include <vector>

#include "engine/PreparsedHeaders.h"
#include "engine/RuleEvaluator.h"
#include "logging/CLogging.h"
#include "mime/CMessage.h"
#include "platform/LogLine.h"
#include "util/CHiResTimer.h"

namespace {

// The values a rule can judge before the download. The body is not fetched yet, so MailBody
// has no value and never matches.
RuleMailValues HeaderValues(const kvSpamScanFramework::CMessage& message, MailboxKind kind,
                            const std::string& headerBytes, std::uint64_t size)
{
    RuleMailValues values;
    // A parse from text builds no header text, so the IMAP run judges MailHeader on the fetched
    // header itself, the same text routing at delivery judges. The POP3 run keeps judging the
    // Content-Type value, as its rules have always been written for.
    values.header = kind == MailboxKind::Imap ? headerBytes : message.m_strContentType;
    values.recipient = message.m_strTo;
    values.from = message.m_strFrom;
    values.subject = message.m_strSubject;
    values.size = std::to_string(size);
    values.date = message.m_strDate;
    return values;
}

}  // namespace

bool ApplyHeaderRules(const EngineContext& context, MailboxKind kind, const std::string& headerBytes,
                      std::uint64_t size)
{
    CHiResTimer timer;
    timer.Start();
    kvSpamScanFramework::CMessage message(EnabledPreparsedHeaders(context.config), context.log);
    message.LoadFromString(headerBytes);

    context.log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                                 "Header " + std::to_string(context.config.m_routingRules.size()) + " rules");
    const RuleDialect dialect = kind == MailboxKind::Imap ? RuleDialect::ImapHeaderRules : RuleDialect::Pop3HeaderRules;
    const RuleEvaluator evaluator(context.config, dialect, context.log);
    const RuleEvaluation evaluation = evaluator.Evaluate(HeaderValues(message, kind, headerBytes, size));
    const auto keepsOnServer = [](const AppliedRule& rule) {
        return rule.routingTemplate->DistributionType == MailNotPull;
    };
    // A MailNotPull rule that could not be judged might keep the mail on the server: it stays
    // there until it can be judged.
    const bool download = std::none_of(evaluation.applied.begin(), evaluation.applied.end(), keepsOnServer) &&
                          std::none_of(evaluation.unjudged.begin(), evaluation.unjudged.end(), keepsOnServer);

    timer.Stop();
    context.log.WriteOldLogEntry(LogLevelNormal, LogKindReceive,
                                 "header routing time " + std::to_string(timer.GetElapsedSeconds()) + " sec");
    return download;
}
