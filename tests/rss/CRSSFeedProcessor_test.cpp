// Where the item mails of a feed go and what becomes of an item a server does not take, against
// real SMTP servers (aiosmtpd sinks that refuse, stall or drop as a case asks, and a port where
// nothing listens): refused for good is told once and never offered again; not taken stays new
// and is never offered to a second server once its data went; a server that cannot be opened
// costs the step one attempt.
#include "rss/CRSSFeedProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RssRunFixture.h"
#include "peers/PeerProcess.h"
#include "rss/FeedDestination.h"
#include "rss/NewItems.h"
#include "testsupport/ParamLabel.h"

namespace {

using testsupport::CountOf;
using testsupport::SmtpSinkOptions;
using namespace kvRSSFramework;
using namespace rsstest;

const std::string kOne = Item("one", "Tue, 03 Mar 2026 10:00:00 GMT");
const std::string kTwo = Item("two", "Mon, 02 Mar 2026 10:00:00 GMT");
const std::string kThree = Item("three", "Sun, 01 Mar 2026 10:00:00 GMT");
// A destination no account receives.
const std::string kElsewhere = "news@elsewhere.test";

// Fault guarded: an item the server refused for good (554) was tried at every run and held every
// later item of its feed, and the line on standard error named neither the item nor the reply.
TEST_F(RssRunTest, ARefusedItemIsToldOnceAndHoldsNoOtherItem)
{
    SmtpSinkOptions options;
    options.refuseDataContaining = "REFUSE-ME";
    SmtpSink refusing(options);
    UseSink(refusing);
    m_http.Put("feed.xml",
               Rss(kOne + Item("refused", "Mon, 02 Mar 2026 10:00:00 GMT", "<description>REFUSE-ME</description>") + kThree));
    const std::string link = m_http.Url("/feed.xml");
    CFeedSource& feed = AddFeed(link);

    Run();

    const std::string told = "RSS feed " + link + ": item 'refused' to " + kReader +
                             " refused for good by SMTP server 'sink' (127.0.0.1:" + std::to_string(refusing.Port()) +
                             "): 554 5.7.1 content refused";
    const std::vector<RecordedMail> mails = refusing.Mails();
    ASSERT_EQ(Subjects(mails), (std::vector<std::string>{ItemSubjects({"three"})[0], "Mail delivery error",
                                                          ItemSubjects({"one"})[0]}))
        << RssLog();
    EXPECT_EQ(mails[1].recipients, std::vector<std::string>{"pm@example.test"});
    EXPECT_NE(BodyOf(mails[1]).find(told), std::string::npos) << BodyOf(mails[1]);
    EXPECT_EQ(Failures(), told + "\n");
    EXPECT_NE(RssLog().find(told), std::string::npos) << RssLog();
    EXPECT_EQ(feed.ItemKeys->size(), 3u);
    EXPECT_EQ(feed.LastCheck, "Tue, 03 Mar 2026 10:00:00 GMT");

    Run();
    EXPECT_EQ(refusing.Mails().size(), 3u) << "nothing is offered again";
    EXPECT_EQ(Failures(), told + "\n");
}

struct RefusedWarningCase {
    const char* label;
    int sendNotifications;
    std::string title;  // "REFUSE-ME" has the sink refuse the warning mail too
    std::string lineEnd;
};

class RefusedItemWarning : public RssRunTest, public ::testing::WithParamInterface<RefusedWarningCase> {};

// The warning about a refused item follows the refusing server's switches, as one about a
// refused mail does; the run's line tells the refusal either way, and says so where the warning
// reached no server.
TEST_P(RefusedItemWarning, FollowsTheServersSwitchesAndTheLineSaysWhereItWentNowhere)
{
    const RefusedWarningCase& c = GetParam();
    SmtpSinkOptions options;
    options.refuseDataContaining = "REFUSE-ME";
    SmtpSink refusing(options);
    UseSink(refusing);
    m_test.m_config.m_smtpServers[0].SendNotificationsToPM = c.sendNotifications;
    m_http.Put("feed.xml", Rss(Item(c.title, "", "<description>REFUSE-ME</description>")));
    AddFeed(m_http.Url("/feed.xml"));

    Run();

    EXPECT_EQ(refusing.Mails().size(), 0u);
    const std::string told = "item '" + c.title + "' to " + kReader + " refused for good by SMTP server 'sink' (127.0.0.1:" +
                             std::to_string(refusing.Port()) + "): 554 5.7.1 content refused" + c.lineEnd + "\n";
    EXPECT_EQ(CountOf(Failures(), told), 1) << Failures();
    EXPECT_EQ(CountOf(Failures(), "\n"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedItemWarning,
    ::testing::Values(RefusedWarningCase{"SwitchedOff", 0, "refused", ""},
                      RefusedWarningCase{"RefusedToo", 1, "REFUSE-ME",
                                         "; no warning mail about it reached the postmaster"}),
    testsupport::ByLabel());

// Fault guarded: a 550 to RCPT TO (a mistyped destination) refused every item of the feed for
// good, with a warning mail and a line each, and they were lost once the destination was
// mended. It refuses the destination: no item is keyed, the feed mails nothing more in the run,
// one line names the feed, its destination and the reply, no warning goes; mended, every item goes.
TEST_F(RssRunTest, ARefusedDestinationRefusesNoItem)
{
    m_test.m_config.m_smtpServers[0].DefaultServer = 1;
    m_http.Put("feed.xml", Rss(kOne + kTwo + kThree));
    const std::string link = m_http.Url("/feed.xml");
    const std::string destination = "Refused <refuse-me@elsewhere.test>";
    AddFeed(link, "", destination).RefreshRate = RefreshDaily;

    Run();

    EXPECT_EQ(m_sink.MailCount(), 0u) << "no warning mail";
    EXPECT_EQ(Failures(), "RSS feed " + link + ": its Destination '" + destination +
                              "' was refused by SMTP server 'sink' (127.0.0.1:" + std::to_string(m_sink.Port()) +
                              "): 550 5.1.1 <refuse-me@elsewhere.test>: recipient refused; 3 new items stay new, and "
                              "the feed mails nothing more in this run\n");
    EXPECT_EQ(CountOf(RssLog(), "Failed to send the SMTP message, error: 550"), 1) << "one item offered" << RssLog();
    const std::vector<CFeedSource> stored = StoredFeeds();
    EXPECT_TRUE(stored.at(0).ItemKeys->empty());
    EXPECT_TRUE(stored[0].PendingKeys.empty());
    EXPECT_FALSE(stored[0].LastDownload.has_value()) << "read again at the next run, whatever its refresh rate";

    m_test.m_config.m_feeds[0].Destination = "News <" + kElsewhere + ">";
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"three", "two", "one"}));
    for (const RecordedMail& mail : m_sink.Mails()) {
        EXPECT_EQ(mail.recipients, std::vector<std::string>{kElsewhere});
        EXPECT_NE(mail.content.find("\r\nTo: \"News\" <" + kElsewhere + ">\r\n"), std::string::npos) << mail.content;
    }
}

struct UnreadDestinationCase {
    const char* label;
    std::string destination;
    std::string why;
};

class UnreadDestination : public RssRunTest, public ::testing::WithParamInterface<UnreadDestinationCase> {};

// Fault guarded: an empty Destination sent the items to RCPT TO:<>, and a server that took them
// recorded them as mailed to nobody. A Destination that names no single address stops its feed
// before its download, with one line; the next feed goes on, and once it names an address the
// items go.
TEST_P(UnreadDestination, StopsOnlyItsFeedWithOneLineUntilItNamesAnAddress)
{
    const UnreadDestinationCase& c = GetParam();
    m_test.m_config.m_smtpServers[0].DefaultServer = 1;
    m_http.Put("feed.xml", Rss(kOne));
    m_http.Put("other.xml", Rss(kTwo));
    const std::string link = m_http.Url("/feed.xml");
    AddFeed(link, "", c.destination);
    AddFeed(m_http.Url("/other.xml"));

    Run();

    EXPECT_EQ(m_http.Requests(), std::vector<std::string>{"/other.xml"});
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two"}));
    EXPECT_EQ(Failures(), "RSS feed " + link + ": its Destination '" + c.destination + "' " + c.why +
                              ", so the feed is not read; its items wait until it names one address\n");
    EXPECT_EQ(StoredFeeds().at(0).ItemKeys, std::nullopt);

    m_test.m_config.m_feeds[0].Destination = kElsewhere;
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two", "one"}));
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, UnreadDestination,
    ::testing::Values(UnreadDestinationCase{"Empty", "", "gives no mail address"},
                      UnreadDestinationCase{"NameOnly", "News <>", "gives no mail address"},
                      UnreadDestinationCase{"List", "a@elsewhere.test, b@elsewhere.test", "names more than one address"},
                      UnreadDestinationCase{"LineBreak", "a@elsewhere.test\nb@elsewhere.test", "holds a line break"}),
    testsupport::ByLabel());

// An item named by its link has the link's password masked in every line, as a feed's own link.
TEST_F(RssRunTest, AnItemNamedByItsLinkShowsNoPasswordOfIt)
{
    SmtpSinkOptions options;
    options.refuseDataContaining = "Zq7secret";
    SmtpSink refusing(options);
    UseSink(refusing);
    m_http.Put("feed.xml", Rss("<item><link>https://reader:Zq7secret@news.example/a</link></item>"));
    AddFeed(m_http.Url("/feed.xml"));

    Run();

    EXPECT_NE(Failures().find("item 'https://reader:***@news.example/a' to " + kReader), std::string::npos)
        << Failures();
    for (const std::string& text : {Failures(), RssLog(), BodyOf(refusing.Mails().at(0))})
        EXPECT_EQ(text.find("Zq7secret"), std::string::npos) << text;
}

struct NotTakenCase {
    const char* label;
    SmtpSinkOptions first;
    std::string destination;
    std::string cause;  // ends the line of the items that stay new; "" where the break's words are the client's
};

class ItemNotTaken : public RssRunTest, public ::testing::WithParamInterface<NotTakenCase> {};

// The first default server got the item's recipient or its data and did not take it: the item
// stays new, is not offered to the second server in this run, the run says so in one line and
// the daily feed is read again at the next run, which mails it.
TEST_P(ItemNotTaken, StaysNewAndIsNotOfferedToAnotherServerInTheRun)
{
    const NotTakenCase& c = GetParam();
    SmtpSink first(c.first);
    m_test.m_config.m_smtpServers = {ServerAt(first.Port(), "first", true), ServerAt(m_sink.Port(), "second", true)};
    m_http.Put("feed.xml", Rss(kOne));
    const std::string link = m_http.Url("/feed.xml");
    AddFeed(link, "", c.destination).RefreshRate = RefreshDaily;

    Run();

    EXPECT_EQ(m_sink.MailCount(), 0u) << "not offered to the second server";
    const std::string line = "RSS feed " + link +
                             ": 1 of 1 new items not mailed; they stay new and the feed is read again at the next "
                             "run: SMTP server 'first' (127.0.0.1:" + std::to_string(first.Port()) + "): ";
    EXPECT_EQ(Failures().rfind(line, 0), 0u) << Failures();
    EXPECT_NE(Failures().find(c.cause + "\n"), std::string::npos) << Failures();
    EXPECT_EQ(CountOf(Failures(), "\n"), 1);
    EXPECT_FALSE(StoredFeeds().at(0).LastDownload.has_value());

    m_test.m_config.m_smtpServers = {ServerAt(m_sink.Port(), "second", true)};
    m_test.m_config.m_feeds[0].Destination = kElsewhere;
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"one"}));
    EXPECT_TRUE(StoredFeeds().at(0).LastDownload.has_value());
}

SmtpSinkOptions Replying(std::string SmtpSinkOptions::*reply, std::string text)
{
    SmtpSinkOptions options;
    options.*reply = std::move(text);
    return options;
}

SmtpSinkOptions DroppingInTheData()
{
    SmtpSinkOptions options;
    options.dropAfterDataLines = 3;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ItemNotTaken,
    ::testing::Values(
        NotTakenCase{"RecipientForNow", {}, "tempfail@elsewhere.test", "452 4.2.2 <tempfail@elsewhere.test>: mailbox full, try later"},
        NotTakenCase{"EndOfDataForNow", Replying(&SmtpSinkOptions::dataReply, "451 4.3.0 try later"), kElsewhere,
                     "451 4.3.0 try later"},
        NotTakenCase{"DataCommandRefused", Replying(&SmtpSinkOptions::dataCommandReply, "554 5.5.1 no valid recipients"),
                     kElsewhere, "554 5.5.1 no valid recipients"},
        NotTakenCase{"DroppedInTheData", DroppingInTheData(), kElsewhere, ""}),
    testsupport::ByLabel());

// Fault guarded: an item whose data got no answer (the server closed, or its reply did not
// come in time) counted as not taken, so an item a server took each time without its answer
// arriving went again at every run. Its send counts as one without a recorded answer: it goes
// again once, told, and is then held with the line that says how to send it again.
TEST_F(RssRunTest, AnItemWhoseDataGetsNoAnswerGoesAtMostTwice)
{
    SmtpSinkOptions options;
    options.dataReply = "drop";
    SmtpSink dropping(options);
    UseSink(dropping);
    m_http.Put("feed.xml", Rss(kOne));
    const std::string link = m_http.Url("/feed.xml");
    AddFeed(link);
    const std::string key = KeyItems({ItemOf("one", "Tue, 03 Mar 2026 10:00:00 GMT")}).at(0).key;
    const std::string noAnswer = "RSS feed " + link + ": item 'one' got no answer to the end of its data, so it may have "
                                 "arrived; its pending key stays, and ";

    Run();
    EXPECT_EQ(dropping.MailCount(), 1u);
    EXPECT_NE(RssLog().find(noAnswer + "it goes again at the next reading of the feed"), std::string::npos) << RssLog();
    EXPECT_EQ(Failures().rfind("RSS feed " + link + ": 1 of 1 new items not mailed; they stay new and the feed is read "
                               "again at the next run: SMTP server 'sink' (127.0.0.1:" +
                                   std::to_string(dropping.Port()) + "): ",
                               0),
              0u)
        << Failures();
    EXPECT_NE(Failures().find("; 1 of them got no answer to the end of the data and may have arrived\n"),
              std::string::npos)
        << Failures();
    EXPECT_EQ(StoredFeeds().at(0).PendingKeys.at(key).sent, 1);
    EXPECT_FALSE(StoredFeeds().at(0).LastDownload.has_value());

    Run();
    EXPECT_EQ(dropping.MailCount(), 2u);
    EXPECT_NE(RssLog().find("item 'one' goes again, as the answer to its earlier send was not recorded: it may arrive "
                            "twice"),
              std::string::npos)
        << RssLog();
    EXPECT_NE(RssLog().find(noAnswer + "as its second send without an answer it is not sent again"), std::string::npos)
        << RssLog();
    EXPECT_EQ(StoredFeeds().at(0).PendingKeys.at(key).sent, 2);

    // Held from now on, also once a server answers, until the admin removes its pending key.
    UseSink(m_sink);
    Run();
    Run();
    EXPECT_EQ(dropping.MailCount(), 2u);
    EXPECT_EQ(m_sink.MailCount(), 0u);
    EXPECT_EQ(CountOf(Failures(), "RSS feed " + link + ": item 'one' to " + kReader +
                                      " was tried twice without its answer being recorded (it may have arrived "
                                      "twice, once or not at all), so it is not sent again"),
              2)
        << Failures();
}

// Fault guarded: the mark of an item that left the feed was dropped, so an item held after two
// sends without a recorded answer that left for one reading came back as new and went a third
// time, with exit 0 and nothing said; an item whose data got no answer went again without
// limit where the feed left it out now and then. A mark lives on while its item is away (told
// once, no failure), the item coming back is the same pending item, and 30 days after the last
// reading that held it the mark becomes a key, which ages as any key.
TEST_F(RssRunTest, AnItemAwayFromTheFeedKeepsItsMarkUntilItAgesIntoAKey)
{
    const std::string link = m_http.Url("/feed.xml");
    CFeedSource& feed = AddFeed(link);
    const std::vector<KeyedItem> keyed = KeyItems({ItemOf("one", "Tue, 03 Mar 2026 10:00:00 GMT"),
                                                   ItemOf("two", "Mon, 02 Mar 2026 10:00:00 GMT"),
                                                   ItemOf("three", "Sun, 01 Mar 2026 10:00:00 GMT")});
    const std::string& heldKey = keyed[0].key;
    const std::int64_t marked = SecondsOf(m_test.m_clock.Now());
    feed.ItemKeys = RememberedKeys{{keyed[2].key, marked}};
    feed.PendingKeys = {{heldKey, {marked, 2}}, {keyed[1].key, {marked, 1}}};
    WriteRunState(0);
    const auto keptLines = [this] { return CountOf(RssLog(), "has left the feed; its mark is kept until"); };

    m_http.Put("feed.xml", Rss(kThree));
    Run();
    Run();
    EXPECT_EQ(keptLines(), 2) << "once for each item, at the reading it left\n" << RssLog();
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(StoredFeeds().at(0).PendingKeys,
              (PendingKeyList{{heldKey, {marked, 2, true}}, {keyed[1].key, {marked, 1, true}}}));

    m_http.Put("feed.xml", Rss(kOne + kTwo + kThree));
    Run();
    const platform::TimePoint lastHeld = m_test.m_clock.Now() - std::chrono::hours(1);
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two"}));
    EXPECT_EQ(Failures().rfind("RSS feed " + link + ": item 'one' to " + kReader + " was tried twice", 0), 0u)
        << Failures();
    EXPECT_EQ(CountOf(Failures(), "\n"), 1);
    EXPECT_EQ(m_test.m_logs.Notices(),
              std::vector<std::string>{"RSS feed " + link + ": item 'two' goes again, as the answer to its earlier "
                                       "send was not recorded: it may arrive twice"});
    EXPECT_EQ(StoredFeeds().at(0).PendingKeys, (PendingKeyList{{heldKey, {SecondsOf(lastHeld), 2}}}));

    // Away again: kept to the end of its 30 days, then a key of that reading.
    m_http.Put("feed.xml", Rss(kThree));
    m_test.m_clock.Set(lastHeld + kKeyLifetime);
    Run();
    EXPECT_EQ(StoredFeeds().at(0).PendingKeys.count(heldKey), 1u) << "kept on its last day";
    const platform::TimePoint agedOut = m_test.m_clock.Now();  // the feed's next reading, an hour on
    Run();
    std::vector<CFeedSource> stored = StoredFeeds();
    EXPECT_TRUE(stored.at(0).PendingKeys.empty());
    EXPECT_EQ(stored[0].ItemKeys->at(heldKey), SecondsOf(agedOut));
    EXPECT_NE(RssLog().find("RSS feed " + link + ": the item of pending key " + heldKey +
                            ", tried twice without its answer being recorded (it may have arrived twice, once or not "
                            "at all), has been away from the feed for more than 30 days: it now counts as mailed"),
              std::string::npos)
        << RssLog();

    // Back while its key lasts: known. Away for more than 30 days more, it is new again.
    m_http.Put("feed.xml", Rss(kOne + kThree));
    Run();
    EXPECT_EQ(m_sink.MailCount(), 1u);
    m_http.Put("feed.xml", Rss(kThree));
    Run();
    m_test.m_clock.Set(m_test.m_clock.Now() + kKeyLifetime);
    Run();
    m_http.Put("feed.xml", Rss(kOne + kThree));
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two", "one"}));
    EXPECT_EQ(CountOf(Failures(), "\n"), 1) << Failures();
}

struct FallThroughCase {
    const char* label;
    SmtpSinkOptions first;
    bool firstListens = true;  // false: nothing listens on its port
    // Whether the run stopped the first server; its stop is then told at the end of the run.
    bool firstStopped = false;
};

class NextServer : public RssRunTest, public ::testing::WithParamInterface<FallThroughCase> {};

// The first default server could not be opened or refused the mail before RCPT TO: the next one
// takes the item in the same run, and the step tells nothing as failed. A first server that
// could not be opened is stopped for the run, and that is left for the end of the run to tell.
TEST_P(NextServer, TakesTheItemTheFirstCouldNotStart)
{
    const FallThroughCase& c = GetParam();
    SmtpSink first(c.first);
    const int firstPort = c.firstListens ? first.Port() : testsupport::ClosedTcpPort();
    m_test.m_config.m_smtpServers = {ServerAt(firstPort, "first", true), ServerAt(m_sink.Port(), "second", true)};
    m_http.Put("feed.xml", Rss(kOne + kTwo));
    AddFeed(m_http.Url("/feed.xml"), "", kElsewhere);

    Run();

    EXPECT_EQ(first.MailCount(), 0u);
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two", "one"})) << RssLog();
    EXPECT_EQ(Failures(), "");
    const std::vector<std::string> untold = m_context.smtpStops->TakeUntold();
    EXPECT_EQ(untold.size(), c.firstStopped ? 1u : 0u);
    for (const std::string& stop : untold)
        EXPECT_EQ(stop.rfind("SMTP server 'first' (127.0.0.1:" + std::to_string(firstPort) + ") ", 0), 0u) << stop;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, NextServer,
    ::testing::Values(FallThroughCase{"NothingListens", {}, false, true},
                      FallThroughCase{"GreetingRefuses", Replying(&SmtpSinkOptions::greetingReply, "421 4.3.2 busy"),
                                      true, true},
                      FallThroughCase{"MailFromForNow", Replying(&SmtpSinkOptions::mailFromReply, "451 4.3.0 later")},
                      FallThroughCase{"MailFromForGood", Replying(&SmtpSinkOptions::mailFromReply, "553 5.7.1 no")},
                      FallThroughCase{"LogInNeeded", Replying(&SmtpSinkOptions::mailFromReply, "530 5.7.0 log in first")}),
    testsupport::ByLabel());

// A server entry that cannot be opened is tried once in the step: the items go through the next
// one, the first item after one attempt, the others without one.
TEST_F(RssRunTest, AServerThatCannotBeOpenedIsTriedOnceInTheStep)
{
    m_test.m_config.m_smtpServers = {ServerAt(testsupport::ClosedTcpPort(), "down", true),
                                     ServerAt(m_sink.Port(), "up", true)};
    m_http.Put("feed.xml", Rss(kOne + kTwo + kThree));
    m_http.Put("other.xml", Rss(Item("four", "")));
    AddFeed(m_http.Url("/feed.xml"), "", kElsewhere);
    AddFeed(m_http.Url("/other.xml"), "", kElsewhere);

    Run();

    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"three", "two", "one", "four"}));
    EXPECT_EQ(CountOf(RssLog(), "RSS Sender : Failed to connect to email server : "), 1) << RssLog();
    // Every item went, so the step has no line of its own: the stop is left for the end of the
    // run to tell, which then ends 7.
    EXPECT_EQ(Failures(), "");
    const std::vector<std::string> untold = m_context.smtpStops->TakeUntold();
    ASSERT_EQ(untold.size(), 1u);
    EXPECT_EQ(untold[0].rfind("SMTP server 'down' (127.0.0.1:", 0), 0u) << untold[0];
}

// Where no server can be reached, the feed's first item costs one attempt per server and the
// others none; they all stay new, one line says so, and the next run mails them.
TEST_F(RssRunTest, WhereNoServerCanBeReachedTheItemsWaitWithoutMoreAttempts)
{
    const int closed = testsupport::ClosedTcpPort();
    m_test.m_config.m_smtpServers = {ServerAt(closed, "down", true)};
    m_http.Put("feed.xml", Rss(kOne + kTwo + kThree));
    const std::string link = m_http.Url("/feed.xml");
    AddFeed(link, "", kElsewhere).RefreshRate = RefreshDaily;

    Run();

    EXPECT_EQ(CountOf(RssLog(), "RSS Sender : Failed to connect to email server : "), 1) << RssLog();
    EXPECT_EQ(Failures().rfind("RSS feed " + link +
                                   ": 3 of 3 new items not mailed; they stay new and the feed is read again at the next "
                                   "run: SMTP server 'down' (127.0.0.1:" + std::to_string(closed) + ") unreachable: ",
                               0),
              0u)
        << Failures();
    EXPECT_EQ(CountOf(Failures(), "\n"), 1);

    UseSink(m_sink);
    m_test.m_config.m_smtpServers[0].DefaultServer = 1;
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"three", "two", "one"}));
}

// A server entry the run stopped before its RSS step (the delivery met it not greeting) costs
// the step no attempt: the items stay new and the line says the entry is stopped for the run.
TEST_F(RssRunTest, AServerTheRunStoppedBeforeTheStepIsNotTried)
{
    m_http.Put("feed.xml", Rss(kOne + kTwo));
    const std::string link = m_http.Url("/feed.xml");
    AddFeed(link, "", kElsewhere);
    m_test.m_config.m_smtpServers[0].DefaultServer = 1;
    WriteList();
    m_context.smtpStops->NotOpened(0, "SMTP server 'sink'", "no greeting within 60 s");
    m_context.smtpStops->TellStop(0);

    kvRSSFramework::CRSSFeedManager(m_context, m_httpOptions).UpdateFeeds();

    EXPECT_EQ(m_sink.Mails().size(), 0u);
    EXPECT_EQ(CountOf(RssLog(), "RSS Sender : Failed to connect to email server : "), 0) << RssLog();
    EXPECT_EQ(Failures(), "RSS feed " + link +
                              ": 2 of 2 new items not mailed; they stay new and the feed is read again at the next "
                              "run: SMTP server 'sink' stopped for this run\n");
}

struct RouteCase {
    const char* label;
    std::string destination;
    // The server entries: "sink" (the sink), "other" (a second sink), "down" (nothing listens);
    // a '*' marks DefaultServer. The account "Reader" receives kReader through entry 0.
    std::vector<std::string> servers;
    std::string mailedBy;  // "sink", "other" or "" (the items stay new)
    std::string why;       // in the line when they stay new
};

class ItemRouteTable : public RssRunTest, public ::testing::WithParamInterface<RouteCase> {};

// Fault guarded: a feed whose Destination no account receives mailed nothing ("invalid default
// smtp server index: -1 >= 1" in the send log only).
TEST_P(ItemRouteTable, ItemsGoThroughTheAccountsServerElseTheDefaultServers)
{
    const RouteCase& c = GetParam();
    SmtpSink other;
    std::vector<CSMTPConfig> servers;
    for (const std::string& entry : c.servers) {
        const bool isDefault = entry.back() == '*';
        const std::string name = isDefault ? entry.substr(0, entry.size() - 1) : entry;
        const int port = name == "sink" ? m_sink.Port() : name == "other" ? other.Port() : testsupport::ClosedTcpPort();
        servers.push_back(ServerAt(port, name, isDefault));
    }
    m_test.m_config.m_smtpServers = servers;
    m_http.Put("feed.xml", Rss(kOne));
    const std::string link = m_http.Url("/feed.xml");
    AddFeed(link, "", c.destination);

    Run();

    EXPECT_EQ(m_sink.MailCount(), c.mailedBy == "sink" ? 1u : 0u);
    EXPECT_EQ(other.MailCount(), c.mailedBy == "other" ? 1u : 0u);
    for (const SmtpSink* sink : {&m_sink, &other})
        for (const RecordedMail& mail : sink->Mails())
            EXPECT_EQ(mail.recipients, std::vector<std::string>{ReadDestination(c.destination).Value().m_sEmailAddress});
    if (c.mailedBy.empty()) {
        EXPECT_NE(Failures().find("RSS feed " + link + ": 1 of 1 new items not mailed; they stay new and the feed is "
                                  "read again at the next run: " + c.why),
                  std::string::npos)
            << Failures();
    } else {
        EXPECT_EQ(Failures(), "");
    }
    EXPECT_EQ(m_test.LogOf(LogKindSend).find("invalid default smtp server index"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, ItemRouteTable,
    ::testing::Values(
        RouteCase{"AccountsDestinationThroughItsServer", kReader, {"sink", "other*"}, "sink", ""},
        // Fault guarded: a Destination with a display name never found its account.
        RouteCase{"AccountsDestinationWithADisplayName", "\"Reader, Daily\" <" + kReader + ">", {"sink", "other*"},
                  "sink", ""},
        RouteCase{"AccountsDestinationNeverThroughAnother", kReader, {"down", "other*"}, "", "SMTP server 'down'"},
        RouteCase{"OtherDestinationThroughTheFirstDefault", kElsewhere, {"sink", "other*"}, "other", ""},
        RouteCase{"OtherDestinationPastADefaultThatIsDown", kElsewhere, {"sink", "down*", "other*"}, "other", ""},
        RouteCase{"OtherDestinationWithoutDefaultServer", kElsewhere, {"sink", "other"}, "",
                  "no account receives " + kElsewhere + " and no SMTP server is marked DefaultServer"}),
    testsupport::ByLabel());

}  // namespace
