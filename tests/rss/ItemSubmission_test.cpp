// What the end of an item's mail transaction means for the item: whether it is dealt with for
// good, stays new, or may still go to another server. The sessions themselves run against real
// servers in CRSSFeedManager_test.
#include "rss/ItemSubmission.h"

#include <gtest/gtest.h>

namespace {

using kvRSSFramework::ClassifyItemFailure;
using kvRSSFramework::ItemOutcome;

// Faults guarded: a 5xx to RCPT TO (a mistyped destination) refused every item of the feed for
// good, so none went once the destination was mended; an end of data that got no reply counted
// as not taken, so an item a server took without its answer arriving went again at every run.
TEST(ClassifyItemFailure, OnlyA5xxToTheEndOfDataRefusesTheItemForGoodAndOneToRcptToTheDestination)
{
    const struct {
        const char* label;
        SmtpStep step;
        int code;
        ItemOutcome outcome;
    } cases[] = {
        {"MailFromRefusedForNow", SmtpStep::MailFrom, 451, ItemOutcome::RefusedBeforeRecipient},
        {"MailFromRefusedForGood", SmtpStep::MailFrom, 553, ItemOutcome::RefusedBeforeRecipient},
        {"MailFromBroken", SmtpStep::MailFrom, 0, ItemOutcome::RefusedBeforeRecipient},
        {"RcptToForGood", SmtpStep::RcptTo, 550, ItemOutcome::DestinationRefused},
        {"RcptToForNow", SmtpStep::RcptTo, 452, ItemOutcome::NotTaken},
        {"RcptToServerClosing", SmtpStep::RcptTo, 421, ItemOutcome::NotTaken},
        {"RcptToBroken", SmtpStep::RcptTo, 0, ItemOutcome::NotTaken},
        {"DataCommandForGood", SmtpStep::Data, 554, ItemOutcome::NotTaken},
        {"DataCommandForNow", SmtpStep::Data, 451, ItemOutcome::NotTaken},
        {"ContentBroken", SmtpStep::Data, 0, ItemOutcome::NotTaken},
        {"EndOfDataForGood", SmtpStep::EndOfData, 554, ItemOutcome::RefusedForGood},
        {"EndOfDataForNow", SmtpStep::EndOfData, 451, ItemOutcome::NotTaken},
        {"EndOfDataServerClosing", SmtpStep::EndOfData, 421, ItemOutcome::NotTaken},
        {"EndOfDataNoReply", SmtpStep::EndOfData, 0, ItemOutcome::Unanswered},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyItemFailure(c.step, c.code), c.outcome) << c.label;
}

}  // namespace
