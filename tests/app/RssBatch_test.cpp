// The RSS step of the real sorvane10 (/rss) against a real HTTP server and SMTP server: a feed
// list that cannot be read is named and left alone at every run; an old list without keys is
// counted from its LastCheck once, and one of the version before pending keys is taken as it
// is; a run stopped (SIGTERM) while items go mails again at most the item whose reply was
// pending; a refused item, a list that cannot be written and a Destination that is no single
// address or that the server refuses end the run with 7 and one line, and lose no item; an
// item whose answer was not recorded keeps its mark while it is away from the feed.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "SorvaneProcess.h"
#include "peers/HttpServer.h"
#include "peers/SmtpSink.h"
#include "platform/Hex.h"
#include "rss/ItemKey.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/WaitUntil.h"
#include "util/CUtility.h"

namespace {

using apptest::ProcessResult;
using apptest::SorvaneRoot;

const std::string kReader = "reader@example.test";

std::string Item(int number, const std::string& description)
{
    const std::string name = "item-" + std::to_string(number);
    return "<item><title>" + name + "</title><link>https://news.example/" + name + "</link><pubDate>" +
           std::to_string(number) + " Mar 2026 10:00:00 GMT</pubDate><description>" + description +
           "</description></item>";
}

// The key an item of Item(number, description) has.
std::string KeyOf(int number, const std::string& description)
{
    kvRSSFramework::CFeedItem item;
    item.title = "item-" + std::to_string(number);
    item.link = "https://news.example/" + item.title;
    item.description = description;
    return kvRSSFramework::ItemKey(item);
}

std::string Document(const std::string& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>" + items + "</channel></rss>";
}

// Items 1 to `count`, newest first; the one numbered `refused` has a text the refusing sink refuses.
std::string Feed(int count, int refused = 0)
{
    std::string items;
    for (int number = count; number >= 1; --number)
        items += Item(number, number == refused ? "REFUSE-ME" : "text");
    return Document(items);
}

// The items numbered `numbers`, in that order.
std::string FeedOf(std::initializer_list<int> numbers)
{
    std::string items;
    for (const int number : numbers)
        items += Item(number, "text");
    return Document(items);
}

// How often each item's mail arrived at the feed's destination, by title.
std::map<std::string, int> Arrivals(const testsupport::SmtpSink& sink)
{
    std::map<std::string, int> arrivals;
    for (const testsupport::RecordedMail& mail : sink.Mails()) {
        const std::size_t at = mail.content.find("item-");
        if (at != std::string::npos && mail.recipients == std::vector<std::string>{kReader})
            ++arrivals[mail.content.substr(at, mail.content.find_first_not_of("item-0123456789", at) - at)];
    }
    return arrivals;
}

// An account that receives kReader through the sink, and no mailbox to receive from.
class RssBatch : public ::testing::Test {
protected:
    explicit RssBatch(testsupport::SmtpSinkOptions options = {}) : m_sink(options)
    {
        CAccounts& account = *m_config.AddAccount("reader").Value();
        account.pull = 0;
        account.dest = kReader;
        account.m_nSmtpServer = 0;
        m_config.m_smtpServers.emplace_back("sink", "127.0.0.1", m_sink.Port(), "postmaster@example.test", SmtpAuthNone,
                                            "", "", 0, 1, 1, 1, 1, 1, 1);
        m_root.WriteConfiguration(m_config);
    }

    std::string ListFile() const { return m_root.DefaultDataFolder() + "TelmoraSorvaneRss.xml"; }

    // An entry of the list of a feed read every 5 minutes; `rest` ends it.
    static std::string EntryOfLink(const std::string& link, const std::string& destination, const std::string& rest = "")
    {
        return "<RSSLinks><Description>News</Description><Link>" + link +
               "</Link><RefreshRate>2</RefreshRate><Destination>" + destination + "</Destination>" + rest + "</RSSLinks>";
    }
    std::string Entry(const std::string& path, const std::string& destination, const std::string& rest = "") const
    {
        return EntryOfLink(m_http.Url(path), destination, rest);
    }
    void WriteList(const std::string& entries) const
    {
        testsupport::WriteFileText(ListFile(), "<RSSFeeds>" + entries + "</RSSFeeds>");
    }
    // One entry per link to the reader, each ended by `rest` (its LastCheck or its keys).
    void WriteLinks(const std::vector<std::string>& links, const std::string& rest = "") const
    {
        std::string entries;
        for (const std::string& link : links)
            entries += EntryOfLink(link, kReader, rest);
        WriteList(entries);
    }
    // One entry of the list as an older version stored it: no keys.
    void WriteOldList(const std::string& lastCheck) const
    {
        WriteList(Entry("/feed.xml", kReader, "<LastCheck>" + lastCheck + "</LastCheck>"));
    }

    // As if the feed's refresh interval had passed since its last reading: its LastDownload goes.
    void MakeDue() const
    {
        std::string list = testsupport::ReadFileText(ListFile());
        const std::size_t start = list.find("<LastDownload>");
        ASSERT_NE(start, std::string::npos) << list;
        const std::string end = "</LastDownload>";
        list.erase(start, list.find(end, start) + end.size() - start);
        testsupport::WriteFileText(ListFile(), list);
    }

    // The item mails go to `sink`, whose end-of-data reply the client awaits for 2 s.
    void UseSink(const testsupport::SmtpSink& sink)
    {
        m_config.m_smtpServers[0].Port = sink.Port();
        m_config.m_smtpServers[0].Timeout = 2;
        m_root.WriteConfiguration(m_config);
    }
    ProcessResult RunRss() const { return m_root.Run({"/rss"}, SORVANE10_EXE, {"SORVANE_LONG_REPLY_SECONDS=2"}); }


    // What a run showed: its standard error, the RSS log and the text of each mail
    // (quoted-printable decoded).
    std::vector<std::string> ShownTexts(const ProcessResult& run) const
    {
        std::vector<std::string> texts = {run.err, m_root.LogText(LogKindRss)};
        for (const testsupport::RecordedMail& mail : m_sink.Mails())
            texts.push_back(CUtility::QPDecode(mail.content).bytes);
        return texts;
    }

    kvRSSFramework::CFeedSource StoredFeed() const
    {
        CMasterConfig stored;
        stored.m_strDataFolder = m_root.DefaultDataFolder();
        const CLogging silent;
        stored.ReadRSSXML("", {silent, m_root.Root()});
        EXPECT_EQ(stored.m_rssListFault, "");
        return stored.m_feeds.empty() ? kvRSSFramework::CFeedSource() : stored.m_feeds.front();
    }

    SorvaneRoot m_root;
    testsupport::SmtpSink m_sink;
    testsupport::HttpServer m_http;
    CMasterConfig m_config;
};

// Fault guarded: a run stopped after a feed's items went mailed them all again, since the list
// was written only at the end of the step.
TEST_F(RssBatch, AStopWhileItemsGoMailsAtMostThePendingItemAgain)
{
    constexpr int kItems = 8;
    testsupport::SmtpSinkOptions slow;
    slow.delaySeconds = 0.3;  // before each reply to RCPT TO and to the end of the data
    testsupport::SmtpSink sink(slow);
    m_config.m_smtpServers[0].Port = sink.Port();
    m_root.WriteConfiguration(m_config);
    m_http.Put("feed.xml", Feed(kItems));
    WriteOldList("");

    const pid_t run = m_root.Start({"/rss"});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.MailCount() >= 3; })) << sink.LogText();
    ::kill(run, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the run ended before the stop";
    const std::size_t beforeStop = sink.MailCount();
    ASSERT_LT(beforeStop, static_cast<std::size_t>(kItems));

    const ProcessResult next = m_root.Run({"/rss"});

    EXPECT_EQ(next.exitCode, 0) << next.err;
    const std::map<std::string, int> arrivals = Arrivals(sink);
    int copies = 0;
    for (int number = 1; number <= kItems; ++number) {
        const auto arrived = arrivals.find("item-" + std::to_string(number));
        ASSERT_NE(arrived, arrivals.end()) << "item " << number << " never arrived";
        copies += arrived->second - 1;
    }
    EXPECT_LE(copies, 1) << "items mailed again after the stop";
    EXPECT_EQ(StoredFeed().ItemKeys->size(), static_cast<std::size_t>(kItems));
}

// Fault guarded: an item the server had accepted was remembered only once its QUIT was
// answered, so a run stopped while QUIT waited mailed it again.
TEST_F(RssBatch, AStopWhileQuitWaitsMailsNothingAgain)
{
    testsupport::SmtpSinkOptions options;
    options.quitStalls = true;
    testsupport::SmtpSink sink(options);
    m_config.m_smtpServers[0].Port = sink.Port();
    m_root.WriteConfiguration(m_config);
    m_http.Put("feed.xml", Feed(1));
    WriteOldList("");

    const pid_t run = m_root.Start({"/rss"});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.LogText().find("QUIT left unanswered") != std::string::npos; }))
        << sink.LogText();
    ::kill(run, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the stop";

    m_root.Run({"/rss"});

    EXPECT_EQ(Arrivals(sink), (std::map<std::string, int>{{"item-1", 1}}));
}

// An old list without keys: its LastCheck names the newest item it mailed, so only the items
// above that one go, once; the keys are stored at that run.
TEST_F(RssBatch, AnOldListWithoutKeysIsCountedFromItsLastCheckOnce)
{
    m_http.Put("feed.xml", Feed(4));
    WriteOldList("3 Mar 2026 10:00:00 GMT");

    const ProcessResult first = m_root.Run({"/rss"});
    const ProcessResult second = m_root.Run({"/rss"});

    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-4", 1}}));
    const kvRSSFramework::CFeedSource stored = StoredFeed();
    ASSERT_TRUE(stored.ItemKeys.has_value());
    EXPECT_EQ(stored.ItemKeys->size(), 4u);
    EXPECT_EQ(stored.LastCheck, "4 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(stored.Description, "News") << "the rest of the entry stays";
}

// Fault guarded: a refused item was told on standard error without the item or the reply.
TEST_F(RssBatch, ARefusedItemIsNamedWithItsReplyAndTheOthersGo)
{
    testsupport::SmtpSinkOptions refusing;
    refusing.refuseDataContaining = "REFUSE-ME";
    testsupport::SmtpSink sink(refusing);
    m_config.m_smtpServers[0].Port = sink.Port();
    m_root.WriteConfiguration(m_config);
    m_http.Put("feed.xml", Feed(3, 2));
    WriteOldList("");

    const ProcessResult run = m_root.Run({"/rss"});
    const ProcessResult again = m_root.Run({"/rss"});

    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.err, "sorvane10: RSS feed " + m_http.Url("/feed.xml") + ": item 'item-2' to " + kReader +
                           " refused for good by SMTP server 'sink' (127.0.0.1:" + std::to_string(sink.Port()) +
                           "): 554 5.7.1 content refused\n");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Arrivals(sink), (std::map<std::string, int>{{"item-1", 1}, {"item-3", 1}}));
    const std::vector<testsupport::RecordedMail> mails = sink.Mails();
    EXPECT_EQ(std::count_if(mails.begin(), mails.end(),
                            [](const testsupport::RecordedMail& mail) {
                                return mail.recipients == std::vector<std::string>{"postmaster@example.test"} &&
                                       CUtility::QPDecode(mail.content).bytes.find("Mail delivery error") != std::string::npos;
                            }),
              1);
}

// Fault guarded: where the list could not be written, each run mailed the feed's first item
// again (its key was written after the server's reply), and a failing feed warned at every run.
// An immutable list mails nothing and warns nobody, run after run, with 7 and one line; writable
// again, every item goes once and the failing feed warns once.
TEST_F(RssBatch, AListMadeImmutableMailsNothingUntilItIsWritableAgain)
{
    m_http.Put("feed.xml", Feed(3));
    WriteList(Entry("/status/404", kReader) + Entry("/feed.xml", kReader));
    const std::string before = testsupport::ReadFileText(ListFile());
    {
        testsupport::ImmutableFile locked(ListFile());
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE("run " + std::to_string(attempt));
            const ProcessResult run = m_root.Run({"/rss"});
            EXPECT_EQ(run.exitCode, 7);
            EXPECT_EQ(apptest::CountOf(run.err, "\n"), 2u) << run.err;
            EXPECT_NE(run.err.find("sorvane10: RSS feed " + m_http.Url("/status/404") +
                                   ": RSS Failed to download HTTP status 404"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("sorvane10: RSS feed " + m_http.Url("/status/404") +
                                   ": its state was not saved, so the RSS step stops: "),
                      std::string::npos)
                << run.err;
        }
    }
    EXPECT_EQ(m_sink.MailCount(), 0u) << "no item, no warning";
    EXPECT_EQ(testsupport::ReadFileText(ListFile()), before);

    const ProcessResult writable = m_root.Run({"/rss"});
    const ProcessResult next = m_root.Run({"/rss"});

    EXPECT_EQ(writable.exitCode, 7) << "the feed still fails";
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-1", 1}, {"item-2", 1}, {"item-3", 1}}));
    const std::vector<testsupport::RecordedMail> mails = m_sink.Mails();
    EXPECT_EQ(std::count_if(mails.begin(), mails.end(),
                            [](const testsupport::RecordedMail& mail) {
                                return CUtility::QPDecode(mail.content).bytes.find("was not downloaded succesfull") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(next.err.find("its state was not saved"), std::string::npos) << next.err;
}

// Fault guarded: an empty Destination sent the items to RCPT TO:<>, where a server that took
// them recorded them as mailed to nobody. Now the feed waits, told at every run, and its items
// go once the Destination is filled in.
TEST_F(RssBatch, AnEmptyDestinationHoldsItsItemsUntilItIsFilledIn)
{
    m_http.Put("feed.xml", Feed(2));
    WriteList(Entry("/feed.xml", ""));

    const ProcessResult empty = m_root.Run({"/rss"});

    EXPECT_EQ(empty.exitCode, 7);
    EXPECT_EQ(empty.err, "sorvane10: RSS feed " + m_http.Url("/feed.xml") +
                             ": its Destination '' gives no mail address, so the feed is not read; its items wait "
                             "until it names one address\n");
    EXPECT_TRUE(m_http.Requests().empty());
    EXPECT_EQ(m_sink.MailCount(), 0u);

    WriteList(Entry("/feed.xml", "Reader &lt;" + kReader + "&gt;"));
    const ProcessResult filled = m_root.Run({"/rss"});

    EXPECT_EQ(filled.exitCode, 0) << filled.err;
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-1", 1}, {"item-2", 1}}));
}

// Fault guarded: a mistyped Destination answered 550 at RCPT TO refused every item for good (a
// warning mail and a line each), and they were lost after the admin mended it.
TEST_F(RssBatch, ARefusedDestinationLosesNoItem)
{
    m_http.Put("feed.xml", Feed(3));
    const std::string mistyped = "refuse-reader@example.test";
    WriteList(Entry("/feed.xml", mistyped));

    const ProcessResult refused = m_root.Run({"/rss"});

    EXPECT_EQ(refused.exitCode, 7);
    EXPECT_EQ(refused.err, "sorvane10: RSS feed " + m_http.Url("/feed.xml") + ": its Destination '" + mistyped +
                               "' was refused by SMTP server 'sink' (127.0.0.1:" + std::to_string(m_sink.Port()) +
                               "): 550 5.1.1 <" + mistyped +
                               ">: recipient refused; 3 new items stay new, and the feed mails nothing more in this "
                               "run\n");
    EXPECT_EQ(m_sink.MailCount(), 0u) << "no warning mail";

    // The admin mends the Destination in the list.
    std::string list = testsupport::ReadFileText(ListFile());
    list.replace(list.find(mistyped), mistyped.size(), kReader);
    testsupport::WriteFileText(ListFile(), list);
    const ProcessResult taken = m_root.Run({"/rss"});

    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-1", 1}, {"item-2", 1}, {"item-3", 1}}));
}

// Fault guarded: a Destination listing two addresses with comments was read as its first one
// (exit 0, and the second reader got nothing), and a comment before the address went into RCPT
// TO as written. Comments are removed first: a list and "(" are refused with the line, and
// "(News)" before the address is no part of it.
TEST_F(RssBatch, ADestinationIsReadWithoutItsComments)
{
    for (const char* file : {"list.xml", "open.xml", "commented.xml"})
        m_http.Put(file, Feed(1));
    WriteList(Entry("/list.xml", "a@example.test (A), b@example.test (B)") + Entry("/open.xml", "(") +
              Entry("/commented.xml", "(News)" + kReader));

    const ProcessResult run = m_root.Run({"/rss"});

    const auto refused = [this](const std::string& path, const std::string& destination, const std::string& why) {
        return "sorvane10: RSS feed " + m_http.Url(path) + ": its Destination '" + destination + "' " + why +
               ", so the feed is not read; its items wait until it names one address\n";
    };
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.err, refused("/list.xml", "a@example.test (A), b@example.test (B)", "names more than one address") +
                           refused("/open.xml", "(", "gives no mail address"));
    EXPECT_EQ(m_http.Requests(), std::vector<std::string>{"/commented.xml"});
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-1", 1}}));
}

// Item 1 of a feed sent to a sink that never answers the end of the data, then away from the
// feed for a reading (item 2 goes to the answering sink), then back.
class UnansweredItem : public RssBatch {
protected:
    UnansweredItem() : m_silent(Stalling()) {}

    static testsupport::SmtpSinkOptions Stalling()
    {
        testsupport::SmtpSinkOptions options;
        options.dataReply = "stall";
        return options;
    }

    // The runs that sent item 1 without an answer, `sends` of them.
    std::vector<ProcessResult> SendUnanswered(int sends)
    {
        UseSink(m_silent);
        m_http.Put("feed.xml", FeedOf({1}));
        WriteOldList("");
        std::vector<ProcessResult> runs;
        for (int send = 0; send < sends; ++send)
            runs.push_back(RunRss());
        EXPECT_EQ(m_silent.MailCount(), static_cast<std::size_t>(sends)) << "every send reached the server";
        return runs;
    }
    ProcessResult RunAway()
    {
        UseSink(m_sink);
        m_http.Put("feed.xml", FeedOf({2}));
        return RunRss();
    }
    ProcessResult RunBack()
    {
        MakeDue();
        m_http.Put("feed.xml", FeedOf({2, 1}));
        return RunRss();
    }
    std::string FeedLine() const { return "RSS feed " + m_http.Url("/feed.xml") + ": "; }

    testsupport::SmtpSink m_silent;
};

const std::string kGoesAgain =
    "item 'item-1' goes again, as the answer to its earlier send was not recorded: it may arrive twice";

// Fault guarded: an item held after two sends whose end of data got no answer, that left the
// feed for one reading and came back, was new again and went a third time, with exit 0 and
// nothing said. While it is away nothing is said and the run ends as the rest makes it; back,
// it is held with its line and exit 7.
TEST_F(UnansweredItem, AHeldItemThatLeavesAndComesBackStaysHeld)
{
    const std::vector<ProcessResult> sends = SendUnanswered(2);
    const ProcessResult away = RunAway();
    const ProcessResult back = RunBack();

    EXPECT_EQ(sends[0].exitCode, 7) << sends[0].err;
    EXPECT_EQ(sends[1].exitCode, 7) << sends[1].err;
    EXPECT_EQ(sends[1].err.rfind("sorvane10: " + FeedLine() + kGoesAgain + "\n", 0), 0u) << sends[1].err;
    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_EQ(away.err, "");
    EXPECT_EQ(apptest::CountOf(m_root.LogText(LogKindRss), "has left the feed; its mark is kept until"), 1u);
    EXPECT_EQ(back.exitCode, 7);
    EXPECT_EQ(back.err, "sorvane10: " + FeedLine() + "item 'item-1' to " + kReader +
                            " was tried twice without its answer being recorded (it may have arrived twice, once or not "
                            "at all), so it is not sent again; to send it again, remove the <Pending> element of " +
                            KeyOf(1, "text") + " from the feed's ItemKeys in " + ListFile() + "\n");
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-2", 1}}));
    EXPECT_EQ(m_silent.MailCount(), 2u);
}

// An item sent once without an answer to its end of data, away for a reading and back: it goes
// once more, told on standard error as well as in the RSS log, and the run's exit code is what
// the rest makes it (0 here).
TEST_F(UnansweredItem, AnItemSentOnceThatLeavesAndComesBackGoesOnceMoreAndIsTold)
{
    EXPECT_EQ(SendUnanswered(1)[0].exitCode, 7);
    const ProcessResult away = RunAway();
    const ProcessResult back = RunBack();

    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_EQ(away.err, "");
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.err, "sorvane10: " + FeedLine() + kGoesAgain + "\n");
    EXPECT_NE(m_root.LogText(LogKindRss).find(FeedLine() + kGoesAgain), std::string::npos);
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-1", 1}, {"item-2", 1}}));
    EXPECT_TRUE(StoredFeed().PendingKeys.empty());
}

struct AgedMarkCase {
    const char* label;
    int daysAgo;     // of the held mark's `seen`
    bool keptHeld;   // false: it became a key
};

class AgedHeldMark : public RssBatch, public ::testing::WithParamInterface<AgedMarkCase> {};

// A list holding the mark of an item tried twice without a recorded answer, last seen in the
// feed `daysAgo` days ago, the item away: within 30 days the mark is kept and the item, back,
// stays held; past them it became a key of that reading, so the item, back, is known and not
// mailed. Neither reading while it is away is a failure.
TEST_P(AgedHeldMark, IsKeptFor30DaysThenBecomesAKey)
{
    const AgedMarkCase& c = GetParam();
    const std::int64_t now = std::time(nullptr);
    const std::string held = KeyOf(1, "text");
    WriteList(Entry("/feed.xml", kReader,
                    "<ItemKeys><Key seen=\"" + std::to_string(now) + "\">" + KeyOf(2, "text") + "</Key><Pending seen=\"" +
                        std::to_string(now - c.daysAgo * 24 * 3600) + "\" sent=\"2\">" + held +
                        "</Pending></ItemKeys>"));
    m_http.Put("feed.xml", FeedOf({2}));

    const ProcessResult away = m_root.Run({"/rss"});

    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_EQ(away.err, "");
    const kvRSSFramework::CFeedSource stored = StoredFeed();
    EXPECT_EQ(stored.PendingKeys.count(held), c.keptHeld ? 1u : 0u);
    EXPECT_EQ(stored.ItemKeys->count(held), c.keptHeld ? 0u : 1u);
    EXPECT_NE(m_root.LogText(LogKindRss).find(c.keptHeld ? "has left the feed; its mark is kept until"
                                                         : "has been away from the feed for more than 30 days: it now "
                                                           "counts as mailed"),
              std::string::npos)
        << m_root.LogText(LogKindRss);

    MakeDue();
    m_http.Put("feed.xml", FeedOf({2, 1}));
    const ProcessResult back = m_root.Run({"/rss"});

    EXPECT_EQ(back.exitCode, c.keptHeld ? 7 : 0) << back.err;
    EXPECT_EQ(back.err.find("was tried twice without its answer being recorded") != std::string::npos, c.keptHeld)
        << back.err;
    EXPECT_EQ(m_sink.MailCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ages, AgedHeldMark,
                         ::testing::Values(AgedMarkCase{"TwentyNineDays", 29, true},
                                           AgedMarkCase{"ThirtyOneDays", 31, false}),
                         testsupport::ByLabel());

// A list the version before pending keys wrote (keys only) is read as it is and written in the
// new form without an item going again; the item added since goes once.
TEST_F(RssBatch, AListOfTheVersionBeforePendingKeysIsUpgradedWithoutAnItemGoingAgain)
{
    std::string keys;
    for (int number = 1; number <= 3; ++number)
        keys += "<Key seen=\"1772532000\">" + KeyOf(number, "text") + "</Key>";
    WriteList(Entry("/feed.xml", kReader,
                    "<LastCheck>3 Mar 2026 10:00:00 GMT</LastCheck><LastDownload>1772532000</LastDownload>"
                    "<ItemKeys>" + keys + "</ItemKeys>"));
    m_http.Put("feed.xml", Feed(4));

    const ProcessResult run = m_root.Run({"/rss"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Arrivals(m_sink), (std::map<std::string, int>{{"item-4", 1}}));
    const kvRSSFramework::CFeedSource stored = StoredFeed();
    EXPECT_EQ(stored.ItemKeys->size(), 4u);
    EXPECT_TRUE(stored.PendingKeys.empty());
    EXPECT_EQ(stored.LastCheck, "4 Mar 2026 10:00:00 GMT");
}

struct ServedCase {
    const char* label;
    std::string file;      // as the server serves it
    std::string path;      // the feed's link on the server
    std::string document;
    std::vector<std::string> mailed;  // the items mailed
    std::string notRss;    // what came, where the answer is no RSS document
    std::string inBody;    // a text of an item mail
};

class ServedDocument : public RssBatch, public ::testing::WithParamInterface<ServedCase> {};

// Fault guarded: an answer that is no RSS document (Atom, XHTML) was read as a feed without
// items and one that is no XML moved LastDownload, so the feed mailed nothing for good; an RSS
// 1.0 feed with the rss: prefix, one with blank lines before its declaration, one sent gzipped
// and the HTML entities of RSS 0.91 were not read. An RSS document is read whatever its
// Content-Type; any other answer fails as a download does, at every run, with one warning.
TEST_P(ServedDocument, IsReadOrFailsAsADownload)
{
    const ServedCase& c = GetParam();
    m_http.Put(c.file, c.document);
    const std::string link = m_http.Url(c.path);
    WriteLinks({link});

    const ProcessResult first = m_root.Run({"/rss"});
    const ProcessResult second = m_root.Run({"/rss"});

    std::map<std::string, int> mailed;
    for (const std::string& item : c.mailed)
        mailed[item] = 1;
    EXPECT_EQ(Arrivals(m_sink), mailed);
    const std::vector<testsupport::RecordedMail> mails = m_sink.Mails();
    const kvRSSFramework::CFeedSource stored = StoredFeed();
    if (c.notRss.empty()) {
        EXPECT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(first.err, "");
        EXPECT_EQ(m_http.Requests().size(), 1u) << "read, so not again within 5 minutes";
        EXPECT_TRUE(stored.LastDownload.has_value());
        EXPECT_TRUE(std::any_of(mails.begin(), mails.end(), [&](const testsupport::RecordedMail& mail) {
            return CUtility::QPDecode(mail.content).bytes.find(c.inBody) != std::string::npos;
        }) || c.inBody.empty());
        return;
    }
    const std::string line = "sorvane10: RSS feed " + link + ": " + c.notRss + "\n";
    for (const ProcessResult& run : {first, second}) {
        EXPECT_EQ(run.exitCode, 7);
        EXPECT_EQ(run.err, line);
    }
    EXPECT_EQ(m_http.Requests().size(), 2u) << "a failed reading is read again at the next run";
    ASSERT_EQ(mails.size(), 1u) << "one warning";
    EXPECT_NE(mails[0].content.find("Subject: =?utf-8?Q?Invalid=20Rss=20Link?="), std::string::npos) << mails[0].content;
    EXPECT_NE(CUtility::QPDecode(mails[0].content).bytes.find(c.notRss), std::string::npos);
    EXPECT_EQ(stored.Status, "Invalid Link");
    EXPECT_FALSE(stored.LastDownload.has_value());
    EXPECT_FALSE(stored.ItemKeys.has_value());
    EXPECT_NE(m_root.LogText(LogKindRss).find(c.notRss), std::string::npos);
}

const std::string kTwoItems = Item(2, "text") + Item(1, "text");

std::string RdfItem(int number, const std::string& prefix)
{
    const std::string name = "item-" + std::to_string(number);
    return "<" + prefix + "item rdf:about=\"https://news.example/" + name + "\"><" + prefix + "title>" + name + "</" +
           prefix + "title><" + prefix + "link>https://news.example/" + name + "</" + prefix + "link></" + prefix + "item>";
}

std::string Rdf(const std::string& prefix)
{
    const std::string space = prefix.empty() ? "xmlns" : "xmlns:" + prefix.substr(0, prefix.size() - 1);
    return "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" " + space +
           "=\"http://purl.org/rss/1.0/\"><" + prefix + "channel rdf:about=\"https://news.example/\"><" + prefix +
           "title>News</" + prefix + "title></" + prefix + "channel>" + RdfItem(2, prefix) + RdfItem(1, prefix) +
           "</rdf:RDF>";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ServedDocument,
    ::testing::Values(
        ServedCase{"Rss2", "feed.xml", "/feed.xml", Feed(2), {"item-1", "item-2"}, "", ""},
        ServedCase{"Rss2WithItsDefaultNamespace", "feed.xml", "/feed.xml",
                   "<?xml version=\"1.0\"?><rss xmlns=\"http://backend.userland.com/rss2\" version=\"2.0\"><channel>"
                   "<title>News</title>" + kTwoItems + "</channel></rss>",
                   {"item-1", "item-2"}, "", ""},
        ServedCase{"Rss10", "feed.xml", "/feed.xml", Rdf(""), {"item-1", "item-2"}, "", ""},
        ServedCase{"Rss10WithTheRssPrefix", "feed.xml", "/feed.xml", Rdf("rss:"), {"item-1", "item-2"}, "", ""},
        ServedCase{"ChannelWithoutItems", "feed.xml", "/feed.xml",
                   "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title></channel></rss>", {}, "",
                   ""},
        ServedCase{"BlankLinesBeforeItsDeclaration", "feed.xml", "/feed.xml", "\n\n  \r\n" + Feed(2),
                   {"item-1", "item-2"}, "", ""},
        ServedCase{"Gzipped", "feed.xml", "/encoded/gzip/feed.xml", Feed(2), {"item-1", "item-2"}, "", ""},
        ServedCase{"AsTextHtml", "feed.html", "/feed.html", Feed(2), {"item-1", "item-2"}, "", ""},
        ServedCase{"Rss091WithHtmlEntities", "feed.xml", "/feed.xml",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE rss PUBLIC "
                   "\"-//Netscape Communications//DTD RSS 0.91//EN\" "
                   "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n<rss version=\"0.91\"><channel>"
                   "<title>News</title>" + Item(1, "Cr&egrave;me&nbsp;br&ucirc;l&eacute;e") + "</channel></rss>",
                   {"item-1"}, "", "Cr\xC3\xA8me\xC2\xA0" "br\xC3\xBBl\xC3\xA9" "e"},
        ServedCase{"Atom", "feed.xml", "/feed.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                   "<title>News</title><entry><title>item-1</title><id>urn:item-1</id></entry></feed>",
                   {}, "root element 'feed', not an RSS document", ""},
        ServedCase{"Xhtml", "feed.xml", "/feed.xml",
                   "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Moved</title>"
                   "</head><body><p>item-1</p></body></html>",
                   {}, "root element 'html', not an RSS document", ""},
        ServedCase{"Html", "feed.html", "/feed.html",
                   "<!DOCTYPE html>\n<html><head><title>Moved</title></head><body>item-1<br></body></html>", {},
                   "not an XML document: Premature end of data in tag html line 2 (line 2)", ""}),
    testsupport::ByLabel());

// Fault guarded: the items of an RSS 0.91 feed with HTML entities went again once, since the
// list an older build wrote keyed them with the entities left out. The list keeps the new keys.
TEST_F(RssBatch, AListKeyedWithoutHtmlEntitiesMailsNothingAgain)
{
    const std::string withEntity = "Cr&egrave;me";
    m_http.Put("feed.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS "
                           "0.91//EN\" \"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n<rss version=\"0.91\">"
                           "<channel><title>News</title>" + Item(2, withEntity) + Item(1, "text") + "</channel></rss>");
    const std::string seen = std::to_string(std::time(nullptr));
    WriteLinks({m_http.Url("/feed.xml")}, "<ItemKeys><Key seen=\"" + seen + "\">" + KeyOf(2, "Crme") + "</Key><Key seen=\"" +
                                             seen + "\">" + KeyOf(1, "text") + "</Key></ItemKeys>");

    const ProcessResult run = m_root.Run({"/rss"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(m_sink.MailCount(), 0u);
    const kvRSSFramework::CFeedSource stored = StoredFeed();
    ASSERT_TRUE(stored.ItemKeys.has_value());
    std::vector<std::string> keys;
    for (const auto& [key, when] : *stored.ItemKeys)
        keys.push_back(key);
    std::vector<std::string> expected = {KeyOf(2, "Cr\xC3\xA8me"), KeyOf(1, "text")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

// Fault guarded: a feed server whose 401 quoted the login it got, plainly or as its Basic
// credentials, showed it on standard error, in the RSS log and in the warning mail; so did a
// link whose credential is a token (a query value, a login without ':').
TEST_F(RssBatch, NoCredentialOfAFeedLinkShowsInAnyLine)
{
    const std::string at = m_http.Url("/quoting-401").substr(std::string("http://").size());
    WriteLinks({"http://bob:Qx7vLp2wZr@" + at, "http://" + at + "?a=1&token=Tk9QueryToken", "http://Tk9LoginToken@" + at});

    const ProcessResult run = m_root.Run({"/rss"});

    const std::string failed = ": RSS Failed to download HTTP status 401 returned: Unauthorized for ";
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.err, "sorvane10: RSS feed http://bob:***@" + at + failed + "bob:***, got Basic ***, ***, query ''\n"
                       "sorvane10: RSS feed http://" + at + "?a=1&token=***" + failed + ", got , , query 'a=1&token=***'\n"
                       "sorvane10: RSS feed http://***@" + at + failed + "***:, got Basic ***, ***, query ''\n");
    const std::vector<std::string> texts = ShownTexts(run);
    ASSERT_EQ(texts.size(), 5u) << "a warning for each feed";
    for (const std::string& text : texts)
        for (const char* secret : {"Qx7vLp2wZr", "Tk9QueryToken", "Tk9LoginToken", "Ym9iOlF4N3ZMcDJ3WnI", "VGs5TG9naW5Ub2tlbjo"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

// Fault guarded: a 401 page quoting a link's token as a web framework reads it (decoded, written
// back with %20, HTML-escaped) showed it on standard error and in the RSS log; so did the login
// and the tokens of a redirect's target, which its server quoted (in the path, as the Basic
// credentials it got, as the login).
TEST_F(RssBatch, NoSecretOfALinkOrOfARedirectsTargetShowsInAnyShape)
{
    const std::string at = m_http.Url("/quoting-query-401").substr(std::string("http://").size());
    // Every character of the target percent-encoded, so the feed's own link does not show it.
    std::string hiddenTarget;
    for (const char c : "http://rdu:RdPw5522@" + at + "?token=RdTok9931&api_key=RdKey7")
        hiddenTarget += "%" + platform::HexEncode(std::string(1, c));
    const std::string redirect = m_http.Url("/redirect?to=" + hiddenTarget);
    WriteLinks({"http://" + at + "?Token=PLUS+sign+tok", redirect});

    const ProcessResult run = m_root.Run({"/rss"});

    EXPECT_EQ(run.exitCode, 7);
    const std::string failed = ": RSS Failed to download HTTP status 401 returned: Unauthorized: path /quoting-query-401?";
    EXPECT_EQ(run.err, "sorvane10: RSS feed http://" + at + "?Token=***" + failed +
                           "Token=***, login , credentials , values ***, encoded ***, ***, escaped Token&#61;*** "
                           "Token&#x3D;*** Token&equals;***\n"
                           "sorvane10: RSS feed " + redirect + failed +
                           "token=***&api_key=***, login rdu:***, credentials ***, values *** ***, encoded *** ***, "
                           "*** ***, escaped token&#61;***&#38;api&#95;key&#61;*** token&#x3D;***&#x26;api&#x5F;key&#x3D;*** "
                           "token&equals;***&amp;api&lowbar;key&equals;***\n");
    const std::vector<std::string> texts = ShownTexts(run);
    ASSERT_EQ(texts.size(), 4u) << "a warning for each feed";
    for (const std::string& text : texts)
        for (const char* secret : {"PLUS", "RdPw5522", "RdTok9931", "RdKey7", "cmR1OlJkUHc1NTIy"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

struct UnreadableCase {
    const char* label;
    std::string content;
    std::string fault;
};

class UnreadableList : public RssBatch, public ::testing::WithParamInterface<UnreadableCase> {};

// Fault guarded: a feed list that could not be parsed was moved aside and replaced by an empty
// one, with exit 0 and nothing said. Now it stays as it is, no feed is read, and every run ends
// with 7 and one line naming the file and the fault until it is mended.
TEST_P(UnreadableList, IsLeftAsItIsAndNamedAtEveryRun)
{
    const UnreadableCase& c = GetParam();
    m_http.Put("feed.xml", Feed(2));
    testsupport::WriteFileText(ListFile(), c.content);
    const std::string line = "sorvane10: the RSS feed list " + ListFile() + " cannot be read: " + c.fault;

    for (const std::vector<std::string>& args : {std::vector<std::string>{"/rss"}, std::vector<std::string>{}}) {
        const ProcessResult run = m_root.Run(args);
        EXPECT_EQ(run.exitCode, 7) << run.err;
        EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
        EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
        EXPECT_NE(run.err.find("; no feed is read until it is mended\n"), std::string::npos) << run.err;
    }

    EXPECT_TRUE(m_http.Requests().empty());
    EXPECT_EQ(m_sink.MailCount(), 0u);
    EXPECT_EQ(testsupport::ReadFileText(ListFile()), c.content);
    for (const auto& entry : std::filesystem::directory_iterator(m_root.DefaultDataFolder()))
        EXPECT_EQ(entry.path().filename().string().find("TelmoraSorvaneRss_"), std::string::npos) << entry.path();
    EXPECT_NE(m_root.LogText(LogKindRss).find(line.substr(std::string("sorvane10: ").size())), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UnreadableList,
    ::testing::Values(UnreadableCase{"NotWellFormed", "<RSSFeeds><RSSLinks><Link>http://x/</Link>", "XML Error: "},
                      UnreadableCase{"EntryWithoutLink", "<RSSFeeds><RSSLinks><Description>d</Description></RSSLinks></RSSFeeds>",
                                     "its RSSLinks entry 1: it has no Link"}),
    testsupport::ByLabel());

}  // namespace
