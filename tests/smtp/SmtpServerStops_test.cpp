// The run's record of stopped SMTP server entries: which attempts stop an entry, that each stop's
// cause is told once, and which entries' QUIT goes unanswered.
#include "smtp/SmtpServerStops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"

namespace {

const std::string kLabel = "SMTP server 'mail' (127.0.0.1:25)";

// One event of entry 0: a session that could not be opened, or one that ended as `how` says.
struct Event {
    bool opened;
    SmtpBreak how = SmtpBreak::None;
    std::string reason = {};
};

Event NotOpened() { return {false}; }
Event Ended(SmtpBreak how, std::string reason = {}) { return {true, how, std::move(reason)}; }

struct StopCase {
    const char* label;
    std::vector<Event> events;
    // Whether the entry is stopped after each event.
    std::vector<bool> stopped;
    // The cause its first line names; empty: it is not stopped at the end.
    std::string cause;
};

const StopCase kStopCases[] = {
    {"NotOpenedStopsAtOnce", {NotOpened()}, {true}, "no greeting within 60 s"},
    {"OneTimeOutLetsTheNextMailTry", {Ended(SmtpBreak::ReplyTimedOut, "no reply within 60 s")}, {false}, ""},
    {"SecondTimeOutInARowStops",
     {Ended(SmtpBreak::ReplyTimedOut, "no reply within 60 s"), Ended(SmtpBreak::ReplyTooSlow, "reply too slow: x")},
     {false, true},
     "session broken: reply too slow: x"},
    {"SessionThatHeldStartsTheCountAnew",
     {Ended(SmtpBreak::ReplyTimedOut, "no reply within 60 s"), Ended(SmtpBreak::None),
      Ended(SmtpBreak::ReplyTimedOut, "no reply within 60 s")},
     {false, false, false},
     ""},
    // A cut connection is no time-out: it neither counts nor starts the count anew.
    {"CutBetweenTwoTimeOutsLeavesTheCount",
     {Ended(SmtpBreak::ReplyTimedOut, "no reply within 60 s"), Ended(SmtpBreak::Other, "connection closed"),
      Ended(SmtpBreak::ReplyTimedOut, "no reply within 1 s")},
     {false, false, true},
     "session broken: no reply within 1 s"},
    // A server that stopped reading what was sent counts as one that did not answer in time.
    {"SendTimeOutsCountAsTimeOuts",
     {Ended(SmtpBreak::SendTimedOut, "Connection timed out"), Ended(SmtpBreak::SendTimedOut, "Connection timed out")},
     {false, true},
     "session broken: Connection timed out"},
    {"TimeOutAwaitingTheEndOfDataReplyStopsAtOnce",
     {Ended(SmtpBreak::DataReplyTimedOut, "no reply to the end of data within 600 s")},
     {true},
     "session broken: no reply to the end of data within 600 s"},
    // The first cause stays what the entry was stopped for.
    {"LaterEventsKeepTheFirstCause",
     {NotOpened(), Ended(SmtpBreak::DataReplyTimedOut, "no reply to the end of data within 600 s")},
     {true, true},
     "no greeting within 60 s"},
};

class StopRule : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRule, StopsAsTheAttemptsOfTheRunTell)
{
    const StopCase& c = GetParam();
    SmtpServerStops stops;
    for (std::size_t n = 0; n < c.events.size(); ++n) {
        const Event& event = c.events[n];
        if (event.opened)
            EXPECT_EQ(stops.SessionEnded(0, kLabel, event.how, event.reason), c.stopped[n]) << "event " << n;
        else
            stops.NotOpened(0, kLabel, "no greeting within 60 s");
        EXPECT_EQ(stops.IsStopped(0), c.stopped[n]) << "event " << n;
    }
    EXPECT_FALSE(stops.IsStopped(1)) << "another entry";
    EXPECT_EQ(stops.TellStop(0), c.cause.empty() ? "" : kLabel + " " + c.cause);
}

INSTANTIATE_TEST_SUITE_P(Table, StopRule, ::testing::ValuesIn(kStopCases), testsupport::ByLabel());

TEST(StopLines, EachCauseIsToldOnceAndTheRestAtTheEnd)
{
    SmtpServerStops stops;
    stops.NotOpened(2, "SMTP server 'b' (b.test:25)", "log-in refused: 535 5.7.8 no");
    stops.NotOpened(0, "SMTP server 'a' (a.test:25)", "unreachable: Connection refused");
    stops.NotOpened(5, "SMTP server 'c' (c.test:25)", "no greeting within 60 s");

    EXPECT_EQ(stops.TellStop(2), "SMTP server 'b' (b.test:25) log-in refused: 535 5.7.8 no");
    EXPECT_EQ(stops.TellStop(2), "SMTP server 'b' (b.test:25) stopped for this run");
    EXPECT_EQ(stops.TellStop(1), "") << "an entry that is not stopped";
    EXPECT_EQ(stops.TakeUntold(), (std::vector<std::string>{"SMTP server 'a' (a.test:25) unreachable: Connection refused",
                                                            "SMTP server 'c' (c.test:25) no greeting within 60 s"}));
    EXPECT_EQ(stops.TakeUntold(), std::vector<std::string>{});
}

// A server that takes every mail and never answers QUIT costs the run one wait per entry: the
// first unanswered QUIT of an entry is told once, and only that entry's later sessions stop
// waiting for the answer.
TEST(QuitMemory, AnUnansweredQuitIsToldOnceAndSparesOnlyItsEntryTheWait)
{
    SmtpServerStops stops;
    EXPECT_EQ(stops.QuitEnded(0, kLabel, ""), "") << "an answered QUIT";
    EXPECT_TRUE(stops.AwaitsQuitReply(0));

    EXPECT_EQ(stops.QuitEnded(0, kLabel, "no reply within 5 s"),
              kLabel + " left QUIT unanswered (no reply within 5 s); its later sessions in this run end without "
                       "waiting for the answer");
    EXPECT_FALSE(stops.AwaitsQuitReply(0));
    EXPECT_EQ(stops.QuitEnded(0, kLabel, "reply too slow: x"), "") << "told once per entry and run";
    EXPECT_EQ(stops.QuitEnded(0, kLabel, ""), "");
    EXPECT_FALSE(stops.AwaitsQuitReply(0)) << "a QUIT not waited for leaves the memory as it is";

    EXPECT_TRUE(stops.AwaitsQuitReply(1)) << "another entry, though it may name the same host and port";
    EXPECT_NE(stops.QuitEnded(1, "SMTP server 'twin' (127.0.0.1:25)", "no reply within 5 s"), "");
    EXPECT_FALSE(stops.IsStopped(0)) << "the server still takes mails";
    EXPECT_EQ(stops.TakeUntold(), std::vector<std::string>{}) << "no failure of the run";
}

}  // namespace
