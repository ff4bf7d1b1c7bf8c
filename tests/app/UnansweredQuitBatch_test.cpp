// The real sorvane10 against an SMTP server that takes every mail and never answers QUIT: the
// run waits for that answer once per server entry, whatever goes over the entry (mails, the
// warning mail about a refused one, feed items), says so once in the log of the step that met
// it, delivers everything and ends with the code its mails make. And against a server that
// leaves a reply unanswered: the session is closed before the run opens another one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SorvaneProcess.h"
#include "peers/HttpServer.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/WaitUntil.h"

namespace {

using apptest::ProcessResult;
using apptest::SorvaneRoot;
using namespace std::chrono_literals;

// The entry's time-out: a session that waits for QUIT's answer closes at least this long after
// QUIT; one that does not, at once. Half of it is the line between the two: long enough that a
// session that did not wait cannot reach it on a busy machine.
constexpr int kTimeoutSeconds = 12;
constexpr std::chrono::milliseconds kWaitedAtLeast = std::chrono::seconds(kTimeoutSeconds) / 2;

const std::string kRefusedMark = "REFUSE-ME";

CSMTPConfig SinkEntry(const std::string& name, int port)
{
    CSMTPConfig server(name, "127.0.0.1", port, "postmaster@example.test", SmtpAuthNone, "", "", 0, 1, 1, 1, 1, 1, 1);
    server.Timeout = kTimeoutSeconds;
    return server;
}

// An account that receives nothing and delivers its spool to `destination` over entry `server`.
void AddAccount(CMasterConfig& config, const std::string& name, const std::string& destination, int server)
{
    CAccounts& account = *config.AddAccount(name).Value();
    account.pull = 0;
    account.m_bDomainAccount = 0;
    account.dest = destination;
    account.m_nSmtpServer = server;
}

// `count` mails queued in `folder`; the first one `refused` of them holds the text the sink refuses.
void QueueMails(const std::filesystem::path& folder, int count, int refused = 0)
{
    std::filesystem::create_directories(folder);
    for (int n = 1; n <= count; ++n)
        std::ofstream(folder / ("20261212101010-" + std::to_string(n) + ".mail"))
            << "From: a@example.test\r\nTo: b@example.test\r\nSubject: mail " << n << "\r\n\r\n"
            << (n <= refused ? kRefusedMark : "body") << "\r\n";
}

std::string Feed(int items)
{
    std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>";
    for (int n = items; n >= 1; --n)
        text += "<item><title>item-" + std::to_string(n) + "</title><link>https://news.example/" + std::to_string(n) +
                "</link><description>text</description></item>";
    return text + "</channel></rss>";
}

void WriteFeedList(const SorvaneRoot& root, const std::string& link, const std::string& destination)
{
    testsupport::WriteFileText(root.DefaultDataFolder() + "TelmoraSorvaneRss.xml",
                               "<RSSFeeds><RSSLinks><Description>News</Description><Link>" + link +
                                   "</Link><RefreshRate>2</RefreshRate><LastCheck></LastCheck><Destination>" +
                                   destination + "</Destination></RSSLinks></RSSFeeds>");
}

struct GoodbyeCase {
    const char* label;
    std::vector<std::string> args;
    int mails;            // queued for the account "sales"
    int refusedMails;     // of them, refused by the server (and warned of over the same entry)
    int items;            // of the feed to the account's address; 0: no feed
    bool twin;            // a second account, "north", with 2 mails over an entry of its own
                          // that names the same host and port
    int waits;            // sessions that waited for QUIT's answer
    int logKind;          // the log that says it
};

const GoodbyeCase kGoodbyes[] = {
    {"MailsAndTheWarningAboutARefusedOne", {"/send"}, 3, 1, 0, false, 1, LogKindSend},
    {"FeedItems", {"/rss"}, 0, 0, 3, false, 1, LogKindRss},
    {"MailsThenFeedItemsInOneRun", {}, 2, 0, 2, false, 1, LogKindSend},
    {"TwoEntriesForOneHostAndPortEachWaitOnce", {"/send"}, 2, 0, 0, true, 2, LogKindSend},
};

class UnansweredQuit : public ::testing::TestWithParam<GoodbyeCase> {};

// Fault guarded: such a server cost one full time-out per mail, per warning mail and per feed
// item (4 mails at Timeout 5 took 21 s; 100 at the default 60 s, 100 minutes), and nothing said
// why.
TEST_P(UnansweredQuit, CostsTheRunOneWaitPerEntryAndIsToldOnce)
{
    const GoodbyeCase& c = GetParam();
    testsupport::SmtpSinkOptions options;
    options.quitStalls = true;
    options.refuseDataContaining = kRefusedMark;
    testsupport::SmtpSink sink(options);
    testsupport::HttpServer http;
    SorvaneRoot root;
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    config.m_smtpServers.push_back(SinkEntry("sink", sink.Port()));
    AddAccount(config, "sales", "inbox@example.test", 0);
    if (c.twin) {
        config.m_smtpServers.push_back(SinkEntry("twin", sink.Port()));
        AddAccount(config, "north", "north@example.test", 1);
        QueueMails(root.DefaultDataFolder() + "north", 2);
    }
    root.WriteConfiguration(config);
    QueueMails(root.DefaultDataFolder() + "sales", c.mails, c.refusedMails);
    if (c.items > 0) {
        http.Put("feed.xml", Feed(c.items));
        WriteFeedList(root, http.Url("/feed.xml"), "inbox@example.test");
    }

    const ProcessResult run = root.Run(c.args);

    // A refused mail is told by its warning mail, as with any server.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Every mail went but those refused, each of which has its warning mail instead.
    const int recorded = c.mails + c.items + (c.twin ? 2 : 0);
    EXPECT_EQ(sink.MailCount(), static_cast<std::size_t>(recorded)) << sink.LogText();
    const std::size_t sessions = static_cast<std::size_t>(recorded + c.refusedMails);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.QuitWaits().size() == sessions; })) << sink.LogText();
    const std::vector<std::chrono::milliseconds> waits = sink.QuitWaits();
    EXPECT_EQ(std::count_if(waits.begin(), waits.end(), [](auto wait) { return wait >= kWaitedAtLeast; }), c.waits)
        << sink.LogText();
    const std::string said = " left QUIT unanswered (no reply within " + std::to_string(kTimeoutSeconds) +
                             " s); its later sessions in this run end without waiting for the answer";
    EXPECT_EQ(apptest::CountOf(root.LogText(c.logKind), said), static_cast<std::size_t>(c.waits));
    for (const int other : {LogKindSend, LogKindRss, LogKindReporting}) {
        if (other != c.logKind) {
            EXPECT_EQ(apptest::CountOf(root.LogText(other), said), 0u) << "log kind " << other;
        }
    }
    EXPECT_NE(root.LogText(c.logKind).find("SMTP server 'sink' (127.0.0.1:" + std::to_string(sink.Port()) + ")" + said),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, UnansweredQuit, ::testing::ValuesIn(kGoodbyes), testsupport::ByLabel());

// Fault guarded: a session whose reply did not come stayed open until the run had reported the
// mail, its warning mail included, which opened another session with the same server while the
// first still held the server's connection.
TEST(UnansweredReply, ClosesTheSessionBeforeTheRunOpensAnother)
{
    using Peer = testsupport::ScriptedPeer;
    // Greets, takes HELO, then never answers MAIL FROM; it serves no second session.
    Peer peer({Peer::Send("220 relay ready\r\n"), Peer::ReadLine(), Peer::Send("250 relay\r\n"), Peer::ReadLine(),
               Peer::Hang()});
    SorvaneRoot root;
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    config.m_smtpServers.push_back(SinkEntry("relay", peer.Port()));
    AddAccount(config, "sales", "inbox@example.test", 0);
    root.WriteConfiguration(config);
    QueueMails(root.DefaultDataFolder() + "sales", 1);

    const ProcessResult run = root.Run({"/send"});

    // The warning mail about the kept mail tried the server again: a session it never greeted.
    const std::string server = "sorvane10: SMTP server 'relay' (127.0.0.1:" + std::to_string(peer.Port()) + ")";
    EXPECT_EQ(run.exitCode, 7) << run.err;
    const std::string within = " within " + std::to_string(kTimeoutSeconds) + " s";
    EXPECT_EQ(run.err, server + " session broken: no reply" + within + "; 1 mail waits\n" + server + " no greeting" +
                           within + "\n");
    EXPECT_TRUE(peer.ClientClosed());
    EXPECT_FALSE(peer.ConnectedAgainWhileOpen()) << "the warning's session came while the mail's was open";
    EXPECT_EQ(peer.ReceivedLines().back(), "MAIL FROM:<a@example.test>") << "a QUIT after the silence";
}

}  // namespace
