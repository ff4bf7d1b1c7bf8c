#include "rss/ItemSubmission.h"

#include "logging/CLogging.h"
#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"
#include "platform/LogLine.h"
#include "rss/RssLog.h"
#include "smtp/SmtpSubmission.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

std::string ReplyOf(const CSMTPConnection& connection)
{
    std::string reply = util::FoldWhiteSpace(connection.GetLastCommandResponse());
    if (reply.empty())
        reply = connection.BreakReason();
    return reply.empty() ? "no reply" : reply;
}

// The server has taken the mail when QUIT fails: that does not make it unsent.
SubmissionLines QuitLines() { return {LogKindRss, "", "", "RSS Sender : QUIT after the mail was accepted: "}; }

}  // namespace

ItemOutcome ClassifyItemFailure(SmtpStep step, int replyCode)
{
    if (step == SmtpStep::MailFrom)
        return ItemOutcome::RefusedBeforeRecipient;
    // No reply to the end of the data: the server may have taken the mail and only its answer
    // was lost, so the item is no more "not taken" than it is mailed.
    if (step == SmtpStep::EndOfData && replyCode == 0)
        return ItemOutcome::Unanswered;
    const bool forGood = replyCode >= 500 && replyCode <= 599;
    if (forGood && step == SmtpStep::RcptTo)
        return ItemOutcome::DestinationRefused;
    if (forGood && step == SmtpStep::EndOfData)
        return ItemOutcome::RefusedForGood;
    return ItemOutcome::NotTaken;
}

ItemAttempt SubmitItem(const EngineContext& context, int index, const CSMTPMessage& message,
                       const std::function<void()>& settled)
{
    const CSMTPConfig& server = context.config.m_smtpServers.at(static_cast<std::size_t>(index));
    SmtpServerStops& stops = *context.smtpStops;
    if (stops.IsStopped(index))
        return {ItemOutcome::NotOpened, "stopped for this run", index};
    SmtpSubmission submission(context.log, context.computerName);
    SmtpServerAccess access = AccessOf(server);
    access.awaitQuitReply = stops.AwaitsQuitReply(index);
    if (auto opened = submission.Open(access); !opened) {
        LogRss(context, "RSS Sender : Failed to connect to email server : " + util::FoldWhiteSpace(opened.Error().text));
        stops.NotOpened(index, ServerLabel(server), submission.WhyNotOpened());
        return {ItemOutcome::NotOpened, submission.WhyNotOpened(), index};
    }
    CSMTPConnection& connection = submission.Connection();
    ItemAttempt attempt{ItemOutcome::Accepted, {}};
    try {
        if (!ComposedMessage(message).SendOver(connection))
            attempt = {ClassifyItemFailure(connection.LastTransactionStep(), connection.GetLastReplyCode()),
                       ReplyOf(connection)};
    } catch (const CSMTPException& failure) {
        attempt = {ClassifyItemFailure(connection.LastTransactionStep(), 0),
                   util::FoldWhiteSpace(failure.ResponseOrMessage())};
    }
    if (attempt.outcome != ItemOutcome::Accepted)
        LogRss(context, "Failed to send the SMTP message, error: " + attempt.reply);
    if (attempt.outcome == ItemOutcome::Accepted || attempt.outcome == ItemOutcome::RefusedForGood)
        settled();
    LoggedWording wording(context.log, QuitLines());
    submission.Close(wording, attempt.outcome == ItemOutcome::Accepted);
    if (const std::string quit = stops.QuitEnded(index, ServerLabel(server), connection.UnansweredQuit());
        !quit.empty())
        LogRss(context, quit);
    if (stops.SessionEnded(index, ServerLabel(server), connection.BreakKind(), connection.BreakReason()))
        attempt.stoppedEntry = index;
    return attempt;
}

}  // namespace kvRSSFramework
