// The whole batch run of sorvane10, as cron or the systemd timer starts it: mails go from a real
// Dovecot mailbox through the spool to a real SMTP server, byte for byte; and a run that fails
// for an account, a server, its configuration or its data folder says so in its exit code and in
// one line on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/MariaDbServer.h"
#include "peers/PeerProcess.h"
#include "peers/Pop3StallScripts.h"
#include "peers/RunCommand.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "mailbox/CPOP3Connection.h"
#include "platform/LogLine.h"
#include "platform/RegistryStore.h"
#include "spool/MailFileId.h"
#include "statistics/CReporting.h"
#include "statistics/SociBackends.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"
#include "testsupport/MailFixtures.h"
#include "testsupport/WaitUntil.h"
#include "util/CMD5.h"
#include "util/CUtility.h"

namespace {

using apptest::AddAccountToSink;
using apptest::AddSink;
using apptest::DeliveredContents;
using apptest::ProcessResult;
using apptest::ServerAt;
using apptest::SorvaneRoot;
using apptest::UseNewSqliteDatabase;

TEST(BatchRun, ReceivesAndDeliversEveryMailByteExact)
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    testsupport::SmtpSink sink;
    std::vector<std::string> sent;
    for (const MailFixture& fixture : MailFixtures()) {
        dovecot.DropMail("sales", fixture.bytes);
        sent.push_back(fixture.bytes);
    }

    SorvaneRoot root;
    apptest::WriteMailboxToSink(root, dovecot.Pop3Port(), sink.Port());

    const ProcessResult run = root.Run({});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails()) {
        EXPECT_EQ(mail.recipients, std::vector<std::string>{"inbox@example.test"});
        delivered.push_back(mail.content);
    }
    std::vector<std::string> spooled;
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "sales")) {
        EXPECT_EQ(entry.path().extension(), ".send") << entry.path();
        spooled.push_back(apptest::ReadAll(entry.path()));
    }
    std::sort(sent.begin(), sent.end());
    std::sort(delivered.begin(), delivered.end());
    std::sort(spooled.begin(), spooled.end());
    EXPECT_TRUE(delivered == sent) << delivered.size() << " delivered of " << sent.size();
    EXPECT_TRUE(spooled == sent) << spooled.size() << " spooled of " << sent.size();

    const std::string receiveLog = root.LogText(LogKindReceive);
    EXPECT_NE(receiveLog.find("Receiving Mails of Account: sales"), std::string::npos);
    EXPECT_EQ(root.LogText(LogKindSend).find("SMTP Server list empty"), std::string::npos);

    // A second run finds nothing to do and still ends 0.
    const ProcessResult again = root.Run({});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(sink.Mails().size(), sent.size());
}

// --- failures: exit code and one line on standard error ---

// The password the mailbox accepts and the wrong one a case may configure: neither may appear.
const std::string kPassword = "Pw-7f3c-right";
const std::string kWrongPassword = "Pw-91ab-wrong";

// What a case arranges: the configuration (a POP3 account "sales" of the Dovecot, no SMTP
// server) before it is written, and the system root around it.
struct FailureSetup {
    testsupport::DovecotServer& dovecot;
    SorvaneRoot& root;
    CMasterConfig& config;
    CAccounts& account;
    std::optional<apptest::OtherUser> runAs;
    // A scripted server the account or its SMTP server is pointed at, kept for the run.
    std::shared_ptr<testsupport::ScriptedPeer> peer;
    // Any other server a case starts, kept for the run.
    std::shared_ptr<void> otherPeer;
};

struct FailureCase {
    const char* label;
    int exitCode;
    // Arranges the failure, writing the configuration; returns the texts the line must hold.
    std::function<std::vector<std::string>(FailureSetup&)> arrange;
    // Checks what the run left, with the case's peers still up; empty: nothing more.
    std::function<void(FailureSetup&)> afterwards = {};
    // The lines standard error holds: one per cause.
    std::size_t causes = 1;
};

std::vector<std::string> WriteAnd(FailureSetup& setup, std::vector<std::string> mentions)
{
    setup.root.WriteConfiguration(setup.config);
    return mentions;
}

std::string SalesAt(const std::string& host, int port)
{
    return "account 'sales': " + host + ":" + std::to_string(port) + ": ";
}

// An IMAP server that logs the account in and selects a mailbox of one mail, then answers the
// listing with `listing` (its tagged reply included) and, when given, the fetch of that mail
// with `fetch` (the steps after the command); then LOGOUT.
std::vector<std::string> WithImapPeer(FailureSetup& s, const std::string& listing,
                                      const std::vector<testsupport::ScriptedPeer::Step>& fetch = {})
{
    using Peer = testsupport::ScriptedPeer;
    std::vector<Peer::Step> script = {
        Peer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), Peer::ReadLine(),
        Peer::Send("a001 OK [CAPABILITY IMAP4rev1 UIDPLUS] in\r\n"),
        Peer::ReadLine(), Peer::Send("* 1 EXISTS\r\n* OK [UIDVALIDITY 42] ok\r\na002 OK [READ-WRITE] done\r\n"),
        Peer::ReadLine(), Peer::Send(listing)};
    int tag = 4;
    if (!fetch.empty()) {
        script.push_back(Peer::ReadLine());
        script.insert(script.end(), fetch.begin(), fetch.end());
        ++tag;
    }
    script.insert(script.end(), {Peer::ReadLine(), Peer::Send("* BYE bye\r\na00" + std::to_string(tag) + " OK done\r\n"),
                                 Peer::Hang()});
    s.peer = std::make_shared<Peer>(script);
    s.account.servertype = ServerTypeImap;
    s.account.port = s.peer->Port();
    return WriteAnd(s, {"account 'sales': pulling was not completed: "});
}

// Servers that answer slowly but never stop: each sends `line` again and again, 100 ms apart,
// far below the floor rate of a reply yet each line well within the time-out of 1 s.
testsupport::ScriptedPeer::Step Trickling(std::string line)
{
    return testsupport::ScriptedPeer::Drip(std::move(line), std::chrono::milliseconds(100));
}

// Points the account at a server of `servertype` that plays `script`, with a time-out of 1 s.
void PointAtScriptedMailbox(FailureSetup& s, int servertype, std::vector<testsupport::ScriptedPeer::Step> script)
{
    s.peer = std::make_shared<testsupport::ScriptedPeer>(std::move(script));
    s.account.servertype = servertype;
    s.account.port = s.peer->Port();
    s.account.timeout = 1;
}

// A POP3 server whose one mail of 100 bytes, listed as `listed` (empty: its own size), comes
// one short line 100 ms apart without end; the line names the reply too slow after a mail's
// grace (lowered to 3 s for the table).
std::vector<std::string> WithMailTrickledByPop3(FailureSetup& s, const std::vector<size_t>& listed)
{
    using Peer = testsupport::ScriptedPeer;
    const std::vector<std::string> mails{std::string(98, 'x') + "\r\n"};
    PointAtScriptedMailbox(s, ServerTypePop3,
                           testsupport::pop3script::Listed(mails, {Peer::ReadLine(), Peer::Send("+OK\r\n"),
                                                                   Trickling("X-Slow: one more line\r\n")},
                                                           {}, listed));
    return WriteAnd(s, {"sorvane10: account 'sales': mail 1 not received: Failed to receive RETR response: "
                        "reply too slow: less than 4096 bytes a second after a grace of 3 seconds\n"});
}

// A server of `servertype` that takes the connection and never greets, with a time-out of 1 s.
std::vector<std::string> WithSilentServer(FailureSetup& s, int servertype)
{
    PointAtScriptedMailbox(s, servertype, {testsupport::ScriptedPeer::Hang()});
    return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port) +
                        "Unexpected LOGIN response, Last Response: (none: the server sent no greeting within the "
                        "time-out)\n"});
}

// Every form in which the program sends a password on a connection: as it is, and in Base64
// as an AUTH LOGIN line or (for the user "sales") in the message of AUTH PLAIN.
std::vector<std::string> SentForms(const std::string& password)
{
    std::vector<std::string> forms{password};
    for (const std::string& plain : {password, std::string("\0sales\0", 7) + password})
        forms.push_back(CUtility::Base64Encode(plain, CUtility::Base64NoLineBreaks).bytes);
    return forms;
}

// An SMTP sink whose postmaster gets the account's warning mails, kept for the run.
void WithPostmaster(FailureSetup& s)
{
    const auto sink = std::make_shared<testsupport::SmtpSink>();
    s.otherPeer = sink;
    s.config.m_smtpServers.push_back(ServerAt(sink->Port()));
}

// A mailbox server of `servertype` that refuses the log-in quoting the client's line back:
// `script` up to that line, then `refusal` followed by the line. The account's warning mail
// goes to the postmaster of WithPostmaster.
std::vector<std::string> WithQuotingMailbox(FailureSetup& s, int servertype,
                                            std::vector<testsupport::ScriptedPeer::Step> script,
                                            const std::string& refusal, const std::string& shown)
{
    script.push_back(testsupport::ScriptedPeer::Quote(refusal, "\r\n"));
    script.push_back(testsupport::ScriptedPeer::Hang());
    s.peer = std::make_shared<testsupport::ScriptedPeer>(script);
    s.account.servertype = servertype;
    s.account.port = s.peer->Port();
    WithPostmaster(s);
    return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port) + "Unexpected LOGIN response, Last Response: " + refusal +
                        shown + "\n"});
}

// Every log file the runs left in the data folder, one after the other.
std::string AllLogsText(const SorvaneRoot& root)
{
    std::string text;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "Logs", ignored))
        text += apptest::ReadAll(entry.path());
    return text;
}

// The postmaster was told, and no form of a password reached the mail.
void WarningMailShowsNoPassword(FailureSetup& s)
{
    const auto& sink = *std::static_pointer_cast<testsupport::SmtpSink>(s.otherPeer);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.MailCount() > 0; })) << sink.LogText();
    for (const testsupport::RecordedMail& mail : sink.Mails()) {
        const std::string body = CUtility::QPDecode(mail.content).bytes;
        EXPECT_NE(body.find("***"), std::string::npos) << body;
        for (const std::string& form : SentForms(kPassword)) {
            EXPECT_EQ(mail.content.find(form), std::string::npos) << mail.content;
            EXPECT_EQ(body.find(form), std::string::npos) << body;
        }
    }
}

// The only job a feed whose link, `scheme` and then "reader:<password>@", leads to a port where
// nothing listens; the line names the link with its login shown as `shownLogin` and the
// download's `error`.
std::vector<std::string> WithFeedLogin(FailureSetup& s, const std::string& scheme, const std::string& password,
                                       const std::string& shownLogin, const std::string& error)
{
    s.account.pull = 0;
    kvRSSFramework::CFeedSource feed;
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()) + "/news.xml";
    feed.Link = scheme + "reader:" + password + "@" + hostAndPath;
    feed.Destination = "inbox@example.test";
    s.config.m_feeds.push_back(feed);
    const std::vector<std::string> mentions =
        WriteAnd(s, {"RSS feed " + scheme + shownLogin + hostAndPath + ": ", error});
    const CLogging silent;
    if (!s.config.SaveRSSXML({silent, s.root.Root()}).Ok())
        throw std::runtime_error("RSS list not written");
    return mentions;
}

// The MariaDB server of the statistics tests, started on first use.
testsupport::MariaDbServer& StatisticsServer()
{
    static testsupport::MariaDbServer server;
    return server;
}

// Writes the configuration; the case runs as "nobody", who owns the data folder (and, with
// `withContents`, everything in it). Returns the folder.
std::string RunAsOwnerOfTheDataFolder(FailureSetup& s, bool withContents)
{
    WriteAnd(s, {});
    s.runAs = apptest::Nobody();
    return apptest::GiveDataFolderTo(s.root, *s.runAs, withContents);
}

// A second account "backup" that empties the sales mailbox, in its default folder.
CAccounts& BackupOfTheSalesMailbox(FailureSetup& s)
{
    CAccounts& backup = *s.config.AddAccount("backup").Value();
    backup.m_POPHOST = "127.0.0.1";
    backup.port = s.dovecot.Pop3Port();
    backup.m_UID = "sales";
    backup.m_PWD = kPassword;
    return backup;
}

template <class... More>
std::vector<std::string> Plus(std::vector<std::string> mentions, More... more)
{
    (mentions.push_back(more), ...);
    return mentions;
}

// `count` queued mails of account "sales" in `folder`, known by their subjects; returns their IDs.
std::vector<std::string> SpoolMails(const std::filesystem::path& folder, int count = 2)
{
    std::vector<std::string> ids;
    for (int n = 1; n <= count; ++n)
        ids.push_back("20261212101010-" + std::to_string(n));
    std::filesystem::create_directories(folder);
    for (const std::string& id : ids)
        std::ofstream(folder / (id + ".mail")) << "From: a@example.test\r\nTo: b@example.test\r\nSubject: " << id
                                               << "\r\n\r\nbody\r\n";
    return ids;
}

// `secret` in the shapes servers of other languages quote it in: German, English and French
// marks in UTF-8, the same as the single bytes of a Latin-1 server, and before an ellipsis.
std::string InForeignMarks(const std::string& secret)
{
    return "\xE2\x80\x9E" + secret + "\xE2\x80\x9C \xE2\x80\x9C" + secret + "\xE2\x80\x9D \xC2\xAB" + secret +
           "\xC2\xBB " + secret + "\xE2\x80\xA6 \x84" + secret + "\x93 \xAB" + secret + "\xBB";
}

// A POP3 server's steps up to the client's PASS line, which it reads.
std::vector<testsupport::ScriptedPeer::Step> Pop3UpToPass()
{
    using Peer = testsupport::ScriptedPeer;
    return {Peer::Send("+OK ready\r\n"), Peer::ReadLine(), Peer::Send("+OK\r\n"), Peer::ReadLine()};
}

// An SMTP server's steps of AUTH LOGIN after the command, up to the password line, which it reads.
std::vector<testsupport::ScriptedPeer::Step> AuthLoginUpToPassword()
{
    using Peer = testsupport::ScriptedPeer;
    return {Peer::Send("334 VXNlcm5hbWU6\r\n"), Peer::ReadLine(), Peer::Send("334 UGFzc3dvcmQ6\r\n"), Peer::ReadLine()};
}

// A mailbox server of `servertype` that refuses the log-in with `refusal`: `script` up to the
// log-in, the refusal, then `end`. The account's warning mail goes to the postmaster of
// WithPostmaster.
void WithRefusingMailbox(FailureSetup& s, int servertype, std::vector<testsupport::ScriptedPeer::Step> script,
                         const std::string& refusal,
                         testsupport::ScriptedPeer::Step end = testsupport::ScriptedPeer::Hang())
{
    script.push_back(testsupport::ScriptedPeer::Send(refusal));
    script.push_back(std::move(end));
    s.peer = std::make_shared<testsupport::ScriptedPeer>(script);
    s.account.servertype = servertype;
    s.account.port = s.peer->Port();
    WithPostmaster(s);
}

// A mailbox server of `servertype` that plays `script` (up to reading the log-in) and refuses
// the log-in quoting the password in foreign marks between `before` and `after`; the line shows
// the refusal with "***" in its place.
std::vector<std::string> WithMailboxQuotingInForeignMarks(FailureSetup& s, int servertype,
                                                          std::vector<testsupport::ScriptedPeer::Step> script,
                                                          const std::string& before, const std::string& after)
{
    WithRefusingMailbox(s, servertype, std::move(script), before + InForeignMarks(kPassword) + after + "\r\n");
    return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port) + "Unexpected LOGIN response, Last Response: " + before +
                        InForeignMarks("***") + after + "\n"});
}

// An SMTP server that takes EHLO and AUTH `method`, plays `exchange` (the log-in, and what comes
// after it) and then answers with `refusal`; the line names it with `shown` (what became of it
// and its reply) and its `mails` wait. A sink behind it, the second server, takes the warning
// mail about it.
std::vector<std::string> WithRefusingSmtpServer(FailureSetup& s, const std::string& method,
                                                std::vector<testsupport::ScriptedPeer::Step> exchange,
                                                const std::string& refusal, const std::string& shown, int mails = 2)
{
    using Peer = testsupport::ScriptedPeer;
    s.account.pull = 0;
    std::vector<Peer::Step> script = {Peer::Send("220 ready\r\n"), Peer::ReadLine(),
                                      Peer::Send("250-peer.test\r\n250 AUTH " + method + "\r\n"), Peer::ReadLine()};
    script.insert(script.end(), exchange.begin(), exchange.end());
    script.insert(script.end(), {Peer::Send(refusal), Peer::ReadLine(), Peer::Send("221 bye\r\n"), Peer::Hang()});
    const auto peer = std::make_shared<Peer>(script);
    CSMTPConfig server = ServerAt(peer->Port());
    server.AuthMethod = SmtpAuthAuto;
    server.User = "sales";
    server.Pass = kPassword;
    // The warning mail tries this server first, which answers no second client.
    server.Timeout = 2;
    s.config.m_smtpServers.push_back(server);
    s.peer = peer;
    WithPostmaster(s);
    SpoolMails(s.root.DefaultDataFolder() + "sales", mails);
    return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(peer->Port()) + ") " + shown +
                        (mails == 1 ? "; 1 mail waits\n" : "; " + std::to_string(mails) + " mails wait\n")});
}

// For a case whose server quoted `secret` (a piece of the password, a digest): it shows in no
// log and not in the postmaster's warning mail, which tells of the failure with "***".
void ExpectNowhere(FailureSetup& s, const std::string& secret)
{
    WarningMailShowsNoPassword(s);
    EXPECT_EQ(AllLogsText(s.root).find(secret), std::string::npos) << AllLogsText(s.root);
    for (const testsupport::RecordedMail& mail : std::static_pointer_cast<testsupport::SmtpSink>(s.otherPeer)->Mails())
        EXPECT_EQ(CUtility::QPDecode(mail.content).bytes.find(secret), std::string::npos) << mail.content;
}

// The CRAM-MD5 answer's digest for the challenge of RFC 2195 and kPassword.
const std::string kCramChallenge = "<1896.697170952@postoffice.reston.mci.net>";
std::string CramDigest()
{
    CMD5::Digest digest{};
    if (!CMD5().ComputeHMACMD5(kPassword, kCramChallenge, digest))
        throw std::runtime_error("no HMAC-MD5");
    return CMD5::ToHexString(digest);
}

// How often the sink took the mail of `id`.
size_t TimesSent(const testsupport::SmtpSink& sink, const std::string& id)
{
    size_t times = 0;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        times += mail.content.find("Subject: " + id + "\r\n") != std::string::npos ? 1 : 0;
    return times;
}

const std::string kBusyReply = "421 4.3.2 busy, try later";

// The SMTP server "mail" of the case, a sink answering as `options` say, and `mails` mails of
// SpoolMails waiting for it; returns the sink's port.
int WithSmtpSink(FailureSetup& s, const testsupport::SmtpSinkOptions& options, int mails)
{
    s.account.pull = 0;
    const auto sink = std::make_shared<testsupport::SmtpSink>(options);
    s.otherPeer = sink;
    s.config.m_smtpServers.push_back(ServerAt(sink->Port()));
    SpoolMails(s.root.DefaultDataFolder() + "sales", mails);
    return sink->Port();
}

const testsupport::SmtpSink& SinkOf(const FailureSetup& s)
{
    return *std::static_pointer_cast<testsupport::SmtpSink>(s.otherPeer);
}

// A sink answering as `busy` says and the two mails of SpoolMails waiting for it; the line names
// the server, what it did (`what`: "unreachable", "closed the session") with kBusyReply, and how
// many mails wait.
std::vector<std::string> WithBusySmtpServer(FailureSetup& s, const testsupport::SmtpSinkOptions& busy,
                                            const std::string& what, const std::string& waiting = "2 mails wait")
{
    const int port = WithSmtpSink(s, busy, 2);
    return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(port) + ") " + what + ": " +
                        kBusyReply + "; " + waiting + "\n"});
}

// The arrangement of a server that answers kBusyReply where `reply` says: in its greeting it
// cannot be reached; at a later step it has greeted, and it closes the session.
std::function<std::vector<std::string>(FailureSetup&)> BusyAt(std::string testsupport::SmtpSinkOptions::*reply)
{
    return [reply](FailureSetup& s) {
        testsupport::SmtpSinkOptions busy;
        busy.*reply = kBusyReply;
        const bool greeting = reply == &testsupport::SmtpSinkOptions::greetingReply;
        return WithBusySmtpServer(s, busy, greeting ? "unreachable" : "closed the session");
    };
}

// The arrangement of a server that answers kBusyReply to the end of data of the mails whose
// subject starts with `subject`; the warning mails have another subject and reach the postmaster.
std::function<std::vector<std::string>(FailureSetup&)> BusyAfterTheDataOf(std::string subject, std::string waiting)
{
    return [subject, waiting](FailureSetup& s) {
        testsupport::SmtpSinkOptions busy;
        busy.refuseDataContaining = "Subject: " + subject;
        busy.refuseReply = kBusyReply;
        return WithBusySmtpServer(s, busy, "closed the session", waiting);
    };
}

// After a busy server: the mails in `waiting` (by number in SpoolMails) are queued and were not
// taken, none given up; with `refusedForNow` each lies beside the record of its first refusal
// for now (its day of such refusals has begun), else as it was. The others were taken once. No
// QUIT went to a session the server had closed with its 421. Once the server is back, the next
// run delivers each waiting mail once and no other again.
std::function<void(FailureSetup&)> WaitUntilTheServerIsBack(std::vector<int> waiting, bool refusedForNow)
{
    return [waiting, refusedForNow](FailureSetup& s) {
        const std::filesystem::path folder = s.root.DefaultDataFolder() + "sales";
        const std::vector<std::string> ids{"20261212101010-1", "20261212101010-2"};
        const auto waits = [&](std::size_t n) {
            return std::find(waiting.begin(), waiting.end(), static_cast<int>(n) + 1) != waiting.end();
        };
        std::vector<std::string> entries;
        for (std::size_t n = 0; n < ids.size(); ++n) {
            entries.push_back(ids[n] + (waits(n) ? ".mail" : ".send"));
            if (waits(n) && refusedForNow)
                entries.push_back(ids[n] + ".refused");
        }
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(testsupport::FolderEntries(folder), entries);
        for (std::size_t n = 0; n < ids.size(); ++n)
            EXPECT_EQ(TimesSent(SinkOf(s), ids[n]), waits(n) ? 0u : 1u) << ids[n];
        const std::string sendLog = s.root.LogText(LogKindSend);
        EXPECT_EQ(sendLog.find("QUIT not accepted"), std::string::npos) << sendLog;

        testsupport::SmtpSink back;
        s.config.m_smtpServers[0].Port = back.Port();
        s.root.WriteConfiguration(s.config);
        const ProcessResult again = s.root.Run({"/send"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(testsupport::FolderEntries(folder), (std::vector<std::string>{ids[0] + ".send", ids[1] + ".send"}));
        for (std::size_t n = 0; n < ids.size(); ++n)
            EXPECT_EQ(TimesSent(back, ids[n]), waits(n) ? 1u : 0u) << ids[n];
    };
}

// The case's one mail, refused for now with the warning mail about it.
const std::string kRefusedForNowId = "20261212101010-1";
const std::string kGreylisted = "451 4.7.1 greylisted, try again later";

// The mail stays queued for its day. When the server then takes the warning mail, a run that
// keeps the mail again ends 0 with nothing said: greylisting servers refuse first attempts as a
// matter of course.
void KeptAndToldOnlyWhileNoWarningGoes(FailureSetup& s)
{
    const std::filesystem::path folder = s.root.DefaultDataFolder() + "sales";
    EXPECT_EQ(testsupport::FolderEntries(folder),
              (std::vector<std::string>{kRefusedForNowId + ".mail", kRefusedForNowId + ".refused"}));
    EXPECT_EQ(SinkOf(s).MailCount(), 0u);

    testsupport::SmtpSinkOptions mailOnly;
    mailOnly.refuseDataContaining = "Subject: " + kRefusedForNowId;
    mailOnly.refuseReply = kGreylisted;
    testsupport::SmtpSink warned(mailOnly);
    s.config.m_smtpServers[0].Port = warned.Port();
    s.root.WriteConfiguration(s.config);
    const ProcessResult again = s.root.Run({"/send"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "");
    ASSERT_EQ(warned.MailCount(), 1u);
    EXPECT_EQ(warned.Mails()[0].recipients, std::vector<std::string>{"postmaster@example.test"});
    EXPECT_EQ(testsupport::FolderEntries(folder),
              (std::vector<std::string>{kRefusedForNowId + ".mail", kRefusedForNowId + ".refused"}));
}

// A session cut at its reply's deadline keeps the mailbox as it was: no mail stored, neither
// DELE nor QUIT sent (POP3 deletes only at QUIT).
void NothingStoredNorDeleted(FailureSetup& s)
{
    const std::filesystem::path folder = s.root.DefaultDataFolder() + "sales";
    if (std::filesystem::exists(folder)) {
        EXPECT_EQ(testsupport::FolderEntries(folder), std::vector<std::string>{});
    }
    for (const std::string& line : s.peer->ReceivedLines()) {
        EXPECT_NE(line.rfind("DELE", 0), 0u) << line;
        EXPECT_NE(line, "QUIT");
    }
}

// The two mails of SpoolMails wait as they were: none sent, none counted as refused.
void BothMailsWaitUntouched(FailureSetup& s)
{
    EXPECT_EQ(testsupport::FolderEntries(s.root.DefaultDataFolder() + "sales"),
              (std::vector<std::string>{"20261212101010-1.mail", "20261212101010-2.mail"}));
}

const FailureCase kFailureCases[] = {
    {"WrongPassword", 7,
     [](FailureSetup& s) {
         s.account.m_PWD = kWrongPassword;
         return WriteAnd(s, {SalesAt("127.0.0.1", s.dovecot.Pop3Port()), "Authentication failed"});
     }},
    {"ClosedPort", 7,
     [](FailureSetup& s) {
         s.account.port = testsupport::ClosedTcpPort();
         return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port), "refused"});
     }},
    {"UnknownHost", 7,
     [](FailureSetup& s) {
         // The .invalid domain never resolves, with or without a network.
         s.account.m_POPHOST = "pop.sorvane-test.invalid";
         return WriteAnd(s, {SalesAt("pop.sorvane-test.invalid", s.account.port)});
     }},
    {"UntrustedCertificate", 7,
     [](FailureSetup& s) {
         // The test CA's certificate, and no SSL_CERT_FILE that trusts it. Its fingerprint is
         // named, as the settings reference promises.
         s.account.servertype = ServerTypeSpop3;
         s.account.port = s.dovecot.Pop3sPort();
         return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port), "certificate",
                             "SHA-256 fingerprint " + testsupport::TestCertificateAuthority::Shared().Localhost().sha256});
     }},
    {"SmtpServerDownWithMailsWaiting", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         const int port = testsupport::ClosedTcpPort();
         s.config.m_smtpServers.push_back(ServerAt(port));
         const std::filesystem::path spool = s.root.DefaultDataFolder() + "sales";
         std::filesystem::create_directories(spool);
         for (const char* id : {"20261212101010-1", "20261212101010-2"})
             std::ofstream(spool / (std::string(id) + ".mail")) << "From: a@example.test\r\nTo: b@example.test\r\n\r\nbody\r\n";
         return WriteAnd(s, {"SMTP server 'mail' (127.0.0.1:" + std::to_string(port) + ") unreachable: ",
                             "; 2 mails wait"});
     }},
    // Fault guarded: a server that refused the session in its greeting and closed the connection
    // was named "unreachable: ; 2 mails wait": the failed QUIT after the greeting took its place.
    {"SmtpServerBusyWithMailsWaiting", 7,
     BusyAt(&testsupport::SmtpSinkOptions::greetingReply),
     WaitUntilTheServerIsBack({1, 2}, false)},
    // Fault guarded: a server that greeted and then answered EHLO with 421 was named
    // "unreachable", as one that never answered. Its mails wait as after a 421 greeting.
    {"SmtpServerClosesTheSessionAfterItsGreeting", 7,
     [](FailureSetup& s) {
         using Peer = testsupport::ScriptedPeer;
         s.account.pull = 0;
         const auto server = std::make_shared<Peer>(std::vector<Peer::Step>{
             Peer::Send("220 ready\r\n"), Peer::ReadLine(), Peer::Send("421 4.3.2 shutting down\r\n"), Peer::Hang()});
         s.otherPeer = server;
         CSMTPConfig& mail = s.config.m_smtpServers.emplace_back(ServerAt(server->Port()));
         mail.AuthMethod = SmtpAuthAuto;  // greeted with EHLO
         mail.Timeout = 2;
         SpoolMails(s.root.DefaultDataFolder() + "sales");
         return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(server->Port()) +
                             ") closed the session: 421 4.3.2 shutting down; 2 mails wait\n"});
     },
     [](FailureSetup& s) {
         BothMailsWaitUntouched(s);
         // The server closed the session with its 421: nothing, QUIT included, followed EHLO.
         const std::vector<std::string> lines =
             std::static_pointer_cast<testsupport::ScriptedPeer>(s.otherPeer)->ReceivedLines();
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_EQ(lines[0].rfind("EHLO ", 0), 0u) << lines[0];
     }},
    // Fault guarded: a 421 after the greeting counted as that one mail refused for now; runs
    // ended 0 with nothing said for a day while nothing went out, then gave each mail up.
    // Each mail now starts its day of refusals for now, and the line tells of the server.
    {"SmtpServerBusyAtMailFrom", 7,
     BusyAt(&testsupport::SmtpSinkOptions::mailFromReply),
     WaitUntilTheServerIsBack({1, 2}, true)},
    {"SmtpServerBusyAtRcptTo", 7,
     BusyAt(&testsupport::SmtpSinkOptions::rcptToReply),
     WaitUntilTheServerIsBack({1, 2}, true)},
    {"SmtpServerBusyAfterTheData", 7, BusyAfterTheDataOf("20261212101010-", "2 mails wait"),
     WaitUntilTheServerIsBack({1, 2}, true)},
    // Fault guarded: a 421 to one mail's end of data (a content filter, a rate limit tied to one
    // message) held the server's whole queue for good: every run named the server "unreachable",
    // the other mail was never tried, and the one that met the 421 never aged, so no run gave it
    // up; after the 421 a QUIT went to the closed connection ("QUIT not accepted:").
    {"SmtpServerBusyAfterTheDataOfOneMail", 7, BusyAfterTheDataOf("20261212101010-1", "1 mail waits"),
     WaitUntilTheServerIsBack({1}, true)},
    {"SmtpServerBusyAtTheDataCommandOfOneMail", 7,
     [](FailureSetup& s) {
         testsupport::SmtpSinkOptions busy;
         busy.dataCommandReply = kBusyReply;
         busy.dataCommandRefusals = 1;  // the first mail's
         return WithBusySmtpServer(s, busy, "closed the session", "1 mail waits");
     },
     WaitUntilTheServerIsBack({1}, true)},
    // Fault guarded: a mail refused for now whose warning mail was refused as well ended the run
    // 0 with nothing said, and so did every run of its day.
    {"RefusedForNowAndItsWarningToo", 7,
     [](FailureSetup& s) {
         testsupport::SmtpSinkOptions greylisting;
         greylisting.rcptToReply = kGreylisted;
         WithSmtpSink(s, greylisting, 1);
         return WriteAnd(s, {"sorvane10: account 'sales': mail " + kRefusedForNowId + " kept in the queue: " +
                             "Sorvane SMTPConnection::SendMessage, SendRCPTForRecipient no recipients accepted: " +
                             "inbox@example.test (" + kGreylisted +
                             "); no warning mail about it reached the postmaster\n"});
     },
     KeptAndToldOnlyWhileNoWarningGoes},
    // Fault guarded: without any SMTP server the waiting mails were only mentioned in the send
    // log ("*** SMTP Server list empty ***") and the run ended 0.
    {"NoSmtpServerWithMailsWaiting", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         const std::filesystem::path spool = s.root.DefaultDataFolder() + "sales";
         std::filesystem::create_directories(spool);
         for (const char* id : {"20261212101010-1", "20261212101010-2", "20261212101010-3"})
             std::ofstream(spool / (std::string(id) + ".mail")) << "From: a@example.test\r\nTo: b@example.test\r\n\r\nbody\r\n";
         return WriteAnd(s, {"sorvane10: no SMTP server configured; 3 mails wait\n"});
     }},
    // Fault guarded: a mail a killed run left under its check name was not counted: without an
    // SMTP server the run ended 0 with nothing said.
    {"NoSmtpServerWithAMailLeftUnderItsCheckName", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         const std::filesystem::path spool = s.root.DefaultDataFolder() + "sales";
         std::filesystem::create_directories(spool);
         std::ofstream(spool / "20261212101010-1.check") << "From: a@example.test\r\nTo: b@example.test\r\n\r\nbody\r\n";
         return WriteAnd(s, {"sorvane10: no SMTP server configured; 1 mail waits\n"});
     }},
    // Fault guarded: a spool folder that takes no rename (here one its user cannot write) let
    // every run send the mails again, as they kept their queued names, and end 0. Nothing is
    // sent (not even a connection is made) while the folder cannot record a delivery.
    {"SpoolFolderTakesNoRename", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         s.config.m_smtpServers.push_back(ServerAt(testsupport::ClosedTcpPort()));
         WriteAnd(s, {});
         s.runAs = apptest::Nobody();
         s.root.OpenToOtherUsers();
         const std::filesystem::path folder = s.root.DefaultDataFolder();
         for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
             if (::chown(entry.path().c_str(), s.runAs->uid, s.runAs->gid) != 0)
                 throw std::runtime_error("chown failed");
         if (::chown(folder.c_str(), s.runAs->uid, s.runAs->gid) != 0)
             throw std::runtime_error("chown failed");
         // The spool folder stays the test's: readable, but its user cannot change it.
         std::filesystem::create_directories(folder / "sales");
         std::ofstream(folder / "sales" / "20261212101010-1.mail") << "From: a@example.test\r\nTo: b@example.test\r\n\r\nbody\r\n";
         return std::vector<std::string>{"account 'sales': delivery stopped, its spool folder cannot record a delivery: ",
                                         "Permission denied; 1 mail waits\n"};
     }},
    // Fault guarded: a mail the run's user may not rename (another user's file in a sticky
    // folder) was sent at every run and kept the account's later mails waiting behind it. It is
    // not sent (no connection is made for it) and is named by its ID.
    {"MailOfAnotherUserInAStickySpoolFolder", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         s.config.m_smtpServers.push_back(ServerAt(testsupport::ClosedTcpPort()));
         const std::filesystem::path folder = RunAsOwnerOfTheDataFolder(s, true);
         // The spool folder takes every user's new files; the mail in it stays root's.
         std::filesystem::create_directories(folder / "sales");
         std::filesystem::permissions(folder / "sales", std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
         const std::string id = "20261212101010-1";
         std::ofstream(folder / "sales" / (id + ".mail")) << "From: a@example.test\r\nTo: b@example.test\r\n\r\nbody\r\n";
         return std::vector<std::string>{"account 'sales': mail " + id + " is not sent, its delivery cannot be recorded: ",
                                         "Operation not permitted\n"};
     }},
    // Fault guarded: the error text of the download library named the whole link, password
    // included, on standard error and in the RSS log.
    {"RssFeedWithALoginNotDownloaded", 7,
     [](FailureSetup& s) { return WithFeedLogin(s, "http://", kPassword, "reader:***@", "Couldn't connect to server"); }},
    // The download library takes a link without its scheme as http.
    {"RssFeedWithALoginButNoSchemeNotDownloaded", 7,
     [](FailureSetup& s) { return WithFeedLogin(s, "", kPassword, "reader:***@", "Couldn't connect to server"); }},
    // The download library cannot parse the link: nothing of its login shows.
    {"RssFeedWhosePasswordHoldsASlashNotDownloaded", 7,
     [](FailureSetup& s) { return WithFeedLogin(s, "http://", "a/" + kPassword, "***@", "URL"); }},
    // Fault guarded: every letter of a one-letter database password was masked wherever it
    // stood ("db exce***tion ... (using ***assword: YES)").
    {"OneLetterDatabasePassword", 7,
     [](FailureSetup& s) {
         s.account.leavemail = 1;
         s.config.UseDatabase = 1;
         s.config.DatabaseType = DatabaseMySql;
         s.config.SqlServerName = "127.0.0.1:" + std::to_string(StatisticsServer().Port());
         s.config.SqlDatabase = StatisticsServer().Database();
         s.config.SqlServerUser = StatisticsServer().User();
         s.config.SqlServerPassword = "p";
         return WriteAnd(s, {"statistics database '" + StatisticsServer().Database() + "' on 127.0.0.1:" +
                                 std::to_string(StatisticsServer().Port()) + " cannot be used: db exception Error: ",
                             "Access denied for user 'sorvane'@", "(using password: YES)"});
     }},
    {"SpoolFolderNotWritable", 7,
     [](FailureSetup& s) {
         // The data folder is the user's; the account's spool folder is root's.
         RunAsOwnerOfTheDataFolder(s, true);
         std::filesystem::create_directories(s.account.datadir);
         return std::vector<std::string>{"account 'sales': pulling was not completed: mail 1 cannot be stored: ",
                                         "Permission denied"};
     }},
    {"ImapListingRefused", 7,
     [](FailureSetup& s) {
         return Plus(WithImapPeer(s, "a003 NO listing is not possible now\r\n"), "listing is not possible now");
     }},
    {"ImapListingWithAUidThatIsNoNumber", 7,
     [](FailureSetup& s) {
         return Plus(WithImapPeer(s, "* 1 FETCH (UID 7x RFC822.SIZE 50)\r\na003 OK done\r\n"),
                     "a UID that is not a number: '7x'");
     }},
    {"ImapFetchRefused", 7,
     [](FailureSetup& s) {
         return Plus(WithImapPeer(s, "* 1 FETCH (UID 7 RFC822.SIZE 50)\r\na003 OK done\r\n",
                                  {testsupport::ScriptedPeer::Send("a004 NO [UNAVAILABLE] the mail cannot be read now\r\n")}),
                     "mail 1", "the mail cannot be read now");
     }},
    // Fault guarded: the line quoted the reply to the command before the fetch ("a003 OK
    // done") as if the server had answered the fetch with it.
    {"ImapFetchGetsNoAnswer", 7,
     [](FailureSetup& s) {
         s.account.timeout = 1;
         return Plus(WithImapPeer(s, "* 1 FETCH (UID 7 RFC822.SIZE 50)\r\na003 OK done\r\n",
                                  {testsupport::ScriptedPeer::Hang()}),
                     "the server did not give mail 1: no answer within the time-out\n");
     }},
    {"ImapFetchStallsInTheMail", 7,
     [](FailureSetup& s) {
         s.account.timeout = 1;
         return Plus(WithImapPeer(s, "* 1 FETCH (UID 7 RFC822.SIZE 50)\r\na003 OK done\r\n",
                                  {testsupport::ScriptedPeer::Send("* 1 FETCH (UID 7 RFC822 {50}\r\nSubj"),
                                   testsupport::ScriptedPeer::Hang()}),
                     "the server did not give mail 1: no whole answer within the time-out\n");
     }},
    // Fault guarded: the line ended "Last Response:" with nothing after it.
    {"Pop3ServerNeverGreets", 7, [](FailureSetup& s) { return WithSilentServer(s, ServerTypePop3); }},
    {"ImapServerNeverGreets", 7, [](FailureSetup& s) { return WithSilentServer(s, ServerTypeImap); }},
    // Fault guarded: a server that quoted the password back in its refusal showed it in the
    // clear on standard error, in the receive log and in the postmaster's warning mail.
    {"Pop3ServerQuotesThePassword", 7,
     [](FailureSetup& s) {
         using Peer = testsupport::ScriptedPeer;
         return WithQuotingMailbox(s, ServerTypePop3, {Peer::Send("+OK ready\r\n"), Peer::ReadLine(), Peer::Send("+OK\r\n")},
                                   "-ERR wrong password: ", "PASS ***");
     },
     WarningMailShowsNoPassword},
    {"ImapServerQuotesThePassword", 7,
     [](FailureSetup& s) {
         return WithQuotingMailbox(s, ServerTypeImap, {testsupport::ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n")},
                                   "a001 NO login refused: ", "a001 LOGIN \"sales\" \"***\"");
     },
     WarningMailShowsNoPassword},
    // Fault guarded: an SMTP server refusing AUTH PLAIN with a 535 that quoted the client's line
    // showed the Base64 of user and password on standard error and in the send and reporting logs.
    {"SmtpServerQuotesTheCredentials", 7,
     [](FailureSetup& s) {
         using Peer = testsupport::ScriptedPeer;
         s.account.pull = 0;
         const auto peer = std::make_shared<Peer>(std::vector<Peer::Step>{
             Peer::Send("220 ready\r\n"), Peer::ReadLine(), Peer::Send("250-peer.test\r\n250 AUTH PLAIN\r\n"),
             Peer::ReadLine(), Peer::Send("334 \r\n"), Peer::Quote("535 5.7.8 refused: ", "\r\n"), Peer::ReadLine(),
             Peer::Send("221 bye\r\n"), Peer::Hang()});
         s.otherPeer = peer;
         CSMTPConfig& server = s.config.m_smtpServers.emplace_back(ServerAt(peer->Port()));
         server.AuthMethod = SmtpAuthPlain;
         server.User = "sales";
         server.Pass = kPassword;
         server.Timeout = 2;
         SpoolMails(s.root.DefaultDataFolder() + "sales");
         return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(peer->Port()) +
                             ") log-in refused: 535 5.7.8 refused: ***; 2 mails wait\n"});
     }},
    // Fault guarded: a server that took the connection and never greeted cost the mail and each
    // warning mail due two time-outs (the greeting, then the answer to a QUIT sent anyway), and
    // the line read "unreachable: ; 2 mails wait". It is tried once, without QUIT.
    {"SmtpServerNeverGreets", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         const auto server = std::make_shared<testsupport::ScriptedPeer>(
             std::vector<testsupport::ScriptedPeer::Step>{testsupport::ScriptedPeer::Hang()});
         s.otherPeer = server;
         s.config.m_smtpServers.push_back(ServerAt(server->Port()));
         s.config.m_smtpServers.back().Timeout = 1;
         SpoolMails(s.root.DefaultDataFolder() + "sales");
         return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(server->Port()) +
                             ") no greeting within 1 s; 2 mails wait\n"});
     },
     [](FailureSetup& s) {
         BothMailsWaitUntouched(s);
         EXPECT_EQ(std::static_pointer_cast<testsupport::ScriptedPeer>(s.otherPeer)->ReceivedLines(),
                   std::vector<std::string>{}) << "a QUIT went to a server that never greeted";
         EXPECT_EQ(apptest::CountOf(s.root.LogText(LogKindSend), "An unexpected SMTP login response"), 1u)
             << "the server was tried again in the run";
     }},
    // Fault guarded: a server refusing the log-in was logged in to for the mail and for each
    // warning mail due, and called "unreachable".
    {"SmtpServerRefusesTheLogIn", 7,
     [](FailureSetup& s) {
         testsupport::SmtpSinkOptions options;
         options.user = "sales";
         options.password = kPassword;
         options.mechanisms = "PLAIN";
         options.authRequired = true;
         const int port = WithSmtpSink(s, options, 2);
         CSMTPConfig& server = s.config.m_smtpServers.back();
         server.AuthMethod = SmtpAuthPlain;
         server.User = "sales";
         server.Pass = kWrongPassword;
         return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(port) +
                             ") log-in refused: 535 5.7.8 Authentication credentials invalid; 2 mails wait\n"});
     },
     [](FailureSetup& s) {
         BothMailsWaitUntouched(s);
         EXPECT_EQ(apptest::CountOf(s.root.LogText(LogKindSend), "SMTP command send AUTH PLAIN"), 1u)
             << "the server was logged in to again in the run";
     }},
    // Fault guarded: a password quoted beside typographic marks (UTF-8, or the single bytes of
    // a Latin-1 server) counted as a piece of a longer word and showed in the clear on standard
    // error, in the logs and in the postmaster's warning mail; so did a CRAM-MD5 digest, and a
    // password at the end of a line of a reply out of the protocol (glued to the next line's
    // code when the lines were joined), and the rest of a password a reply was cut off in.
    {"Pop3ServerQuotesThePasswordInForeignMarks", 7,
     [](FailureSetup& s) {
         return WithMailboxQuotingInForeignMarks(s, ServerTypePop3, Pop3UpToPass(), "-ERR Passwort ", " falsch");
     },
     WarningMailShowsNoPassword},
    {"ImapServerQuotesThePasswordInForeignMarks", 7,
     [](FailureSetup& s) {
         return WithMailboxQuotingInForeignMarks(
             s, ServerTypeImap,
             {testsupport::ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), testsupport::ScriptedPeer::ReadLine()},
             "a001 NO mot de passe ", " refus\xC3\xA9");
     },
     WarningMailShowsNoPassword},
    {"Pop3ServerCutsItsRefusalInThePassword", 7,
     [](FailureSetup& s) {
         WithRefusingMailbox(s, ServerTypePop3, Pop3UpToPass(), "-ERR Passwort \xE2\x80\x9E" + kPassword.substr(0, 9),
                             testsupport::ScriptedPeer::Close());
         return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port), "-ERR Passwort \xE2\x80\x9E***\n"});
     },
     [](FailureSetup& s) { ExpectNowhere(s, kPassword.substr(0, 9)); }},
    {"SmtpServerQuotesThePasswordInForeignMarks", 7,
     [](FailureSetup& s) {
         return WithRefusingSmtpServer(s, "LOGIN", AuthLoginUpToPassword(),
                                       "535 5.7.8 Passwort " + InForeignMarks(kPassword) + "\r\n",
                                       "log-in refused: 535 5.7.8 Passwort " + InForeignMarks("***"));
     },
     WarningMailShowsNoPassword},
    {"SmtpServerQuotesTheCramMd5DigestInQuotes", 7,
     [](FailureSetup& s) {
         using Peer = testsupport::ScriptedPeer;
         return WithRefusingSmtpServer(
             s, "CRAM-MD5",
             {Peer::Send("334 " + CUtility::Base64Encode(kCramChallenge, CUtility::Base64NoLineBreaks).bytes + "\r\n"),
              Peer::ReadLine()},
             "535 5.7.8 \xE2\x80\x9Csales " + CramDigest() + "\xE2\x80\x9D\r\n",
             "log-in refused: 535 5.7.8 \xE2\x80\x9Csales ***\xE2\x80\x9D");
     },
     [](FailureSetup& s) { ExpectNowhere(s, CramDigest()); }},
    {"SmtpServerQuotesThePasswordAcrossTheLinesOfAReply", 7,
     [](FailureSetup& s) {
         using Peer = testsupport::ScriptedPeer;
         std::vector<Peer::Step> exchange = AuthLoginUpToPassword();
         exchange.insert(exchange.end(), {Peer::Send("235 2.7.0 accepted\r\n"), Peer::ReadLine()});
         std::vector<std::string> mentions =
             WithRefusingSmtpServer(s, "LOGIN", exchange, "250-password " + kPassword + "\r\n554 rejected\r\n",
                                    "session broken: a reply out of the protocol: 250-password *** 554 rejected", 1);
         // The warning mail tries the server again, which answers no second client: a cause of its own.
         mentions.push_back("no greeting within 2 s\n");
         return mentions;
     },
     WarningMailShowsNoPassword, 2},
    // Fault guarded: a POP3 server that sent the RETR of a mail listed at 100 bytes one short
    // line at a time held the run, and with it every scheduled run, as long as it went on.
    {"Pop3ServerTricklesAMail", 7, [](FailureSetup& s) { return WithMailTrickledByPop3(s, {}); },
     NothingStoredNorDeleted},
    // Fault guarded: a mail listed as 2,000,000,000 bytes and trickled got a deadline of that size
    // at 4 KB a second, some 5 days, and held the run (and every scheduled run) that long. A
    // mail's reply has 10 minutes of grace (lowered to 3 s for the table) and then its bytes.
    {"Pop3ServerListsAHugeMailAndTricklesIt", 7, [](FailureSetup& s) { return WithMailTrickledByPop3(s, {2'000'000'000}); },
     NothingStoredNorDeleted},
    // Fault guarded: an IMAP server that answered LOGIN with an untagged "* OK" line at a time,
    // never with its tagged answer, held the run as long as it went on.
    {"ImapServerAnswersLoginWithUntaggedLinesWithoutEnd", 7,
     [](FailureSetup& s) {
         using Peer = testsupport::ScriptedPeer;
         PointAtScriptedMailbox(s, ServerTypeImap,
                                {Peer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), Peer::ReadLine(),
                                 Trickling("* OK still busy\r\n")});
         return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port) +
                             "Unexpected LOGIN response, Last Response: reply too slow: "});
     },
     NothingStoredNorDeleted},
    // Fault guarded: an SMTP server whose greeting came one "220-" line at a time held the run
    // as long as it went on (up to 64 KB of greeting: about an hour). Its mails wait.
    {"SmtpServerTricklesItsGreeting", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         const auto server = std::make_shared<testsupport::ScriptedPeer>(
             std::vector<testsupport::ScriptedPeer::Step>{Trickling("220-mail.example.test slow\r\n")});
         s.otherPeer = server;
         s.config.m_smtpServers.push_back(ServerAt(server->Port()));
         s.config.m_smtpServers.back().Timeout = 1;
         SpoolMails(s.root.DefaultDataFolder() + "sales");
         return WriteAnd(s, {"sorvane10: SMTP server 'mail' (127.0.0.1:" + std::to_string(server->Port()) +
                             ") session broken: reply too slow: less than 4096 bytes a second after a grace of 2 "
                             "seconds; 2 mails wait\n"});
     },
     BothMailsWaitUntouched},
    {"TwoAccountsShareASpoolFolder", 4,
     [](FailureSetup& s) {
         BackupOfTheSalesMailbox(s).datadir = s.account.datadir + "/";
         return WriteAnd(s, {"the accounts 'sales' and 'backup' share the spool folder " + s.account.datadir + "/",
                             "nothing was run"});
     }},
    // Fault guarded: the backup account's folder is a link to the sales folder, which no run has
    // created yet; it was taken for a folder of its own, and the first run received both
    // accounts into one folder.
    {"TwoAccountsShareASpoolFolderThroughALinkBeforeItExists", 4,
     [](FailureSetup& s) {
         const std::string link = BackupOfTheSalesMailbox(s).datadir;
         const std::vector<std::string> mentions = WriteAnd(
             s, {"the accounts 'sales' and 'backup' share the spool folder " + s.account.datadir + "/",
                 "nothing was run"});
         std::filesystem::create_directory_symlink(s.account.datadir, link);
         return mentions;
     }},
    {"UnparsableConfiguration", 4,
     [](FailureSetup& s) {
         WriteAnd(s, {});
         std::ofstream(s.root.DefaultDataFolder() + "TelmoraSorvane.xml") << "<sorvan><Accounts><broken";
         return std::vector<std::string>{"the configuration file " + s.root.DefaultDataFolder() +
                                             "TelmoraSorvane.xml cannot be parsed",
                                         "it was moved to " + s.root.DefaultDataFolder() + "TelmoraSorvane_backup_",
                                         "nothing was run"};
     }},
    {"UnreadableConfiguration", 4,
     [](FailureSetup& s) {
         // A folder in place of the file cannot be read, whoever runs the test (root reads any file).
         std::filesystem::create_directories(s.root.DefaultDataFolder() + "TelmoraSorvane.xml");
         return std::vector<std::string>{
             "the configuration file " + s.root.DefaultDataFolder() + "TelmoraSorvane.xml cannot be read: ",
             "nothing was run"};
     }},
    {"ReadOnlyDataFolder", 1,
     [](FailureSetup& s) {
         const std::string folder = RunAsOwnerOfTheDataFolder(s, false);
         std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         // The folder without its trailing '/', as the system names it.
         return std::vector<std::string>{"user 'nobody' cannot write the data folder " +
                                         folder.substr(0, folder.size() - 1) + "\n"};
     }},
    // Fault guarded: the line named "mkdir(<root>/var/lib)", a folder that exists, which the
    // user could not see since <root>/var is closed to it.
    {"DataFolderBehindAFolderClosedToTheUser", 1,
     [](FailureSetup& s) {
         s.runAs = apptest::Nobody();
         s.root.OpenToOtherUsers();
         const std::string var = s.root.Root() + "var";
         std::filesystem::create_directories(var + "/lib");
         std::filesystem::permissions(var, std::filesystem::perms::owner_all);
         return std::vector<std::string>{"sorvane10: cannot create the data folder " + s.root.DefaultDataFolder() +
                                         ": the folder " + var + " cannot be searched: Permission denied\n"};
     }},
};

// The account "sales" of the failure cases: the Dovecot's POP3 mailbox on 127.0.0.1:`port`,
// logged in to with `password`, its mails delivered to inbox@example.test.
CAccounts& AddSalesAccount(CMasterConfig& config, const SorvaneRoot& root, int port, const std::string& password)
{
    config.m_strDataFolder = root.DefaultDataFolder();
    CAccounts& account = *config.AddAccount("sales").Value();
    account.m_POPHOST = "127.0.0.1";
    account.port = port;
    account.m_UID = "sales";
    account.m_PWD = password;
    account.dest = "inbox@example.test";
    return account;
}

class BatchFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BatchFailure, ExitCodeAndOneStderrLineNamingWhatFailedNeverThePassword)
{
    const FailureCase& c = GetParam();
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", kPassword}});
    dovecot.DropMail("sales", MailFixtures().front().bytes);
    SorvaneRoot root;
    CMasterConfig config;
    CAccounts& account = AddSalesAccount(config, root, dovecot.Pop3Port(), kPassword);
    FailureSetup setup{dovecot, root, config, account, std::nullopt, nullptr, nullptr};
    const std::vector<std::string> mentions = c.arrange(setup);

    // A mail's reply and the end of data's reply wait 10 minutes at the least; 3 s here.
    const ProcessResult run = root.Run({}, SORVANE10_EXE, {"SORVANE_LONG_REPLY_SECONDS=3"}, setup.runAs);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), c.causes) << run.err;
    EXPECT_EQ(run.err.rfind("sorvane10: ", 0), 0u) << run.err;
    for (const std::string& mention : mentions)
        EXPECT_NE(run.err.find(mention), std::string::npos) << mention << " in " << run.err;
    const std::string logs = AllLogsText(root);
    for (const std::string& password : {kPassword, kWrongPassword}) {
        for (const std::string& form : SentForms(password)) {
            EXPECT_EQ(run.err.find(form), std::string::npos) << run.err;
            EXPECT_EQ(logs.find(form), std::string::npos) << logs;
        }
    }
    EXPECT_EQ(dovecot.MailCount("sales"), 1u) << "nothing was received";
    if (c.afterwards)
        c.afterwards(setup);
}

INSTANTIATE_TEST_SUITE_P(Table, BatchFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.label); });

// Fault guarded: a feed link's password holding a blank, '?', '#' or '/' (links the download
// library refuses or reads as a host and port), also behind a user name that is an address,
// and a password in the link's query, stood in the clear on standard error,
// in the RSS log and in the "Invalid Rss Link" warning mail to the feed's destination; an '@'
// in the path showed a host the library never reached. The stored links stay as they were.
TEST(BatchRun, FeedLinksShowNoPasswordWhateverItHolds)
{
    const std::string host = "127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort());
    const struct {
        std::string link;
        std::string shown;
    } feeds[] = {
        // Refused by the library: nothing shows up to the last '@'.
        {"http://u:Space " + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        {"http://u:Qmark?" + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        {"http://u:Hash#" + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        {"http://reader:pa/" + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        {"http://john@corp.example:Spring?" + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        {"http://ann@corp.example:Sum/" + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        {"http://bob@corp.example:Hash#" + kPassword + "@" + host + "/f", "http://***@" + host + "/f"},
        // Read by the library as host "u" and a port.
        {"http://u:#" + kPassword + "@" + host + "/f", "http://u:***@" + host + "/f"},
        {"http://u:2024/" + kPassword + "@" + host + "/f", "http://u:***@" + host + "/f"},
        {"http://" + host + "/f?user=u&password=" + kPassword, "http://" + host + "/f?user=u&password=***"},
        {"http://" + host + "/f?pwd=" + kPassword, "http://" + host + "/f?pwd=***"},
        {"http://" + host + "/f?a=1&pass=" + kPassword, "http://" + host + "/f?a=1&pass=***"},
        {"http://reader:" + kPassword + "@" + host + "/~team@example/rss.xml",
         "http://reader:***@" + host + "/~team@example/rss.xml"},
    };
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    CMasterConfig config;
    config.m_smtpServers.push_back(ServerAt(sink.Port()));
    std::vector<std::string> destinations;
    for (const auto& f : feeds) {
        kvRSSFramework::CFeedSource feed;
        feed.Link = f.link;
        feed.Destination = "reader" + std::to_string(destinations.size()) + "@example.test";
        destinations.push_back(feed.Destination);
        config.m_feeds.push_back(feed);
    }
    root.WriteConfiguration(config);
    const CLogging silent;
    ASSERT_TRUE(config.SaveRSSXML({silent, root.Root()}).Ok());

    const ProcessResult run = root.Run({"/rss"});

    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), std::size(feeds)) << run.err;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.MailCount() == std::size(feeds); })) << sink.LogText();
    const std::vector<testsupport::RecordedMail> mails = sink.Mails();
    const std::string rssLog = root.LogText(LogKindRss);
    for (size_t index = 0; index < std::size(feeds); ++index) {
        SCOPED_TRACE(feeds[index].link);
        EXPECT_NE(run.err.find("sorvane10: RSS feed " + feeds[index].shown + ": "), std::string::npos) << run.err;
        EXPECT_NE(rssLog.find("Update RSS Feed for " + destinations[index] + " : " + feeds[index].shown + "\n"),
                  std::string::npos)
            << rssLog;
        const auto mail = std::find_if(mails.begin(), mails.end(), [&](const testsupport::RecordedMail& m) {
            return m.recipients == std::vector<std::string>{destinations[index]};
        });
        ASSERT_NE(mail, mails.end());
        const std::string body = CUtility::QPDecode(mail->content).bytes;
        EXPECT_NE(body.find("Your Rss Link : " + feeds[index].shown + " \t"), std::string::npos) << body;
        EXPECT_EQ(body.find(kPassword), std::string::npos) << body;
        EXPECT_EQ(mail->content.find(kPassword), std::string::npos) << mail->content;
    }
    EXPECT_EQ(run.err.find(kPassword), std::string::npos) << run.err;
    EXPECT_EQ(AllLogsText(root).find(kPassword), std::string::npos) << AllLogsText(root);

    CMasterConfig stored;
    stored.m_strDataFolder = root.DefaultDataFolder();
    stored.ReadRSSXML("", {silent, root.Root()});
    ASSERT_EQ(stored.m_feeds.size(), std::size(feeds));
    for (size_t index = 0; index < std::size(feeds); ++index)
        EXPECT_EQ(stored.m_feeds[index].Link, feeds[index].link);
}

// Fault guarded: the data folder belongs to the service user and its "Logs" folder to root,
// mode 0750, as a first start by root leaves it. Every run logged nothing, ended 0 and said
// nothing. Now the run names the folder and the reason once on standard error and ends 7; its
// work goes on.
TEST(BatchRun, ALogFolderTheUserCannotWriteIsNamedOnceAndTheMailStillGoes)
{
    SorvaneRoot root;
    const apptest::OneMailToSink mailbox(root);
    const apptest::OtherUser nobody = apptest::Nobody();
    const std::string logs = apptest::GiveDataFolderTo(root, nobody, true) + "Logs";
    std::filesystem::create_directory(logs);
    std::filesystem::permissions(logs, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);

    const ProcessResult run = root.Run({}, SORVANE10_EXE, {}, nobody);

    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("sorvane10: the log folder " + logs + " cannot be written: open(" + logs + "/", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("): Permission denied\n"), std::string::npos) << run.err;
    EXPECT_TRUE(mailbox.Delivered());
    EXPECT_TRUE(std::filesystem::is_empty(logs));
}


// --- a spool folder that can record the delivery of some mails only ---

// The configuration of these tests: "sales" receives nothing and delivers through `server`, from
// the spool folder `folder` (the default one when empty), to `destination`.
void WriteSendOnlyConfiguration(const SorvaneRoot& root, const CSMTPConfig& server, const std::string& folder = {},
                                const std::string& destination = "inbox@example.test")
{
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    CAccounts& account = *config.AddAccount("sales").Value();
    account.pull = 0;
    account.m_bDomainAccount = 0;
    account.dest = destination;
    if (!folder.empty())
        account.datadir = folder;
    config.m_smtpServers.push_back(server);
    root.WriteConfiguration(config);
}

// Fault guarded: an immutable mail (chattr +i) in a writable spool folder was sent at every
// run, as its rename to ".send" failed only after the server took it, and the account's other
// mail never went out. Now the mail is asked for the rename before it is sent: three runs
// send it zero times, name it on standard error and in the send log (exit 7), and deliver the
// other mail once. Once the file may be renamed again, the next run delivers it, once.
TEST(BatchSpool, AMailThatCannotBeRecordedIsNeverSentAndTheOtherIsDeliveredOnce)
{
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    WriteSendOnlyConfiguration(root, ServerAt(sink.Port(), "sink"));
    const std::filesystem::path folder = root.DefaultDataFolder() + "sales";
    const std::vector<std::string> ids = SpoolMails(folder);
    testsupport::ImmutableFile immutable(folder / (ids[0] + ".mail"));
    const std::string line = "sorvane10: account 'sales': mail " + ids[0] + " is not sent, its delivery cannot be recorded: ";

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ProcessResult sent = root.Run({"/send"});
        EXPECT_EQ(sent.exitCode, 7) << sent.err;
        EXPECT_EQ(apptest::CountOf(sent.err, "\n"), 1u) << sent.err;
        EXPECT_EQ(sent.err.rfind(line, 0), 0u) << sent.err;
        EXPECT_NE(sent.err.find("Operation not permitted"), std::string::npos) << sent.err;
        EXPECT_EQ(TimesSent(sink, ids[0]), 0u);
        EXPECT_EQ(TimesSent(sink, ids[1]), 1u);
    }
    const std::string sendLog = root.LogText(LogKindSend);
    EXPECT_EQ(apptest::CountOf(sendLog, line.substr(std::string("sorvane10: ").size())), 3u) << sendLog;
    EXPECT_TRUE(std::filesystem::exists(folder / (ids[0] + ".mail")));
    EXPECT_TRUE(std::filesystem::exists(folder / (ids[1] + ".send")));

    immutable.Release();
    const ProcessResult mended = root.Run({"/send"});
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(TimesSent(sink, ids[0]), 1u);
    EXPECT_EQ(TimesSent(sink, ids[1]), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder / (ids[0] + ".send")));
}

// A tmpfs of its own at `folder` with room for a few files, which the test fills, then takes no
// new file (out of inodes) while its files can still be renamed. Unmounted on destruction. Needs
// root (CAP_SYS_ADMIN); the constructor throws otherwise, so the test fails.
class TinyFileSystem {
public:
    explicit TinyFileSystem(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16,mode=0755") != 0)
            throw std::runtime_error("mount tmpfs at " + m_folder.string() + " (root needed): " + std::strerror(errno));
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
    ~TinyFileSystem() { ::umount2(m_folder.c_str(), MNT_DETACH); }

    // Creates empty files until the file system takes no new one.
    void Fill() const
    {
        for (int n = 0;; ++n) {
            const std::filesystem::path filler = m_folder / ("filler-" + std::to_string(n));
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno != ENOSPC)
                    throw std::runtime_error("open(" + filler.string() + "): " + std::strerror(errno));
                return;
            }
            ::close(fd);
        }
    }

private:
    std::filesystem::path m_folder;
};

// Fault guarded: the check before each mail created a file in the spool folder, so a folder out
// of inodes stopped every delivery (exit 7), although the renames that record a delivery need
// no new file. Both mails are delivered and recorded.
TEST(BatchSpool, ASpoolFolderOutOfInodesStillDelivers)
{
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    const std::filesystem::path folder = root.Root() + "spool/sales";
    const TinyFileSystem tiny(folder);
    WriteSendOnlyConfiguration(root, ServerAt(sink.Port(), "sink"), folder.string());
    const std::vector<std::string> ids = SpoolMails(folder);
    tiny.Fill();

    const ProcessResult run = root.Run({"/send"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& id : ids) {
        EXPECT_EQ(TimesSent(sink, id), 1u) << id;
        EXPECT_TRUE(std::filesystem::exists(folder / (id + ".send"))) << id;
    }
}

// A run killed inside a rename the file system makes as link and unlink leaves two names on one
// file; the states are made here by hand. Mail 1 was delivered ("<ID>.mail" and "<ID>.send" name
// one file): it goes out no more, and only its delivered name stays. Mail 2 lies under its check
// name, with a link "<ID>.mail" pointing at it, which is no second name: nothing is removed, the
// mail stays whole and is named on standard error and in the send log.
// Faults guarded: mail 1 was sent again and ended as ".bad", exit 0; mail 2's only copy was
// removed, with nothing said.
TEST(BatchSpool, NamesLeftByAKilledRenameNeitherSendAMailAgainNorLoseIt)
{
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    WriteSendOnlyConfiguration(root, ServerAt(sink.Port(), "sink"));
    const std::filesystem::path folder = root.DefaultDataFolder() + "sales";
    const std::vector<std::string> ids = SpoolMails(folder);
    const std::string mail2 = apptest::ReadAll(folder / (ids[1] + ".mail"));
    std::filesystem::create_hard_link(folder / (ids[0] + ".mail"), folder / (ids[0] + ".send"));
    std::filesystem::rename(folder / (ids[1] + ".mail"), folder / (ids[1] + ".check"));
    std::filesystem::create_symlink(ids[1] + ".check", folder / (ids[1] + ".mail"));

    const ProcessResult run = root.Run({"/send"});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    const std::string line = "account 'sales': mail " + ids[1] + " is not sent, its delivery cannot be recorded: ";
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("sorvane10: " + line, 0), 0u) << run.err;
    EXPECT_NE(root.LogText(LogKindSend).find(line), std::string::npos);
    EXPECT_TRUE(sink.Mails().empty());
    EXPECT_EQ(testsupport::FolderEntries(folder),
              (std::vector<std::string>{ids[0] + ".send", ids[1] + ".check", ids[1] + ".mail"}));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / (ids[1] + ".mail")));
    EXPECT_EQ(apptest::ReadAll(folder / (ids[1] + ".check")), mail2);
}

// A second name on the file of a queued mail, as a run killed between the link and the unlink of
// a rename leaves it on a file system without a rename that refuses to replace (made here by
// hand). The temporary name of the mail's own receive goes, and the mail is delivered in that
// very run; any other name stays, the mail waits, and the one line on standard error names that
// name with what it tells: only a name a delivered or given-up mail takes says that the mail may
// have gone out.
// Fault guarded: a receive killed inside its commit kept its mail from every delivery, exit 7,
// "the mail may have gone out already" (it never went out), until a receive run reached the
// mailbox.
struct SecondName {
    const char* label;
    std::function<std::string(const std::string& id)> name;
    bool delivered;
    std::string told;  // what the line says of the mail when it waits
};

const SecondName kSecondNames[] = {
    {"TemporaryNameOfItsReceive", [](const std::string& id) { return ".~sorvane-tmp." + id + ".Ab12Cd"; }, true, ""},
    {"TemporaryNameOfAnotherMailsReceive", [](const std::string&) { return ".~sorvane-tmp.20261212101010-9.Ab12Cd"; },
     false, "which no delivery gives a mail: nothing says the mail went out; it stays queued, unsent"},
    {"FallbackNameOfADeliveredOrGivenUpMail", [](const std::string& id) { return id + ".bad"; }, false,
     "left by a rename a killed run cut: the mail may have gone out or been given up already"},
};

class BatchSecondName : public testing::TestWithParam<SecondName> {};

TEST_P(BatchSecondName, OnlyTheReceivesTemporaryNameGoesAndAnyOtherIsNamedForWhatItTells)
{
    const SecondName& c = GetParam();
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    WriteSendOnlyConfiguration(root, ServerAt(sink.Port(), "sink"));
    const std::filesystem::path folder = root.DefaultDataFolder() + "sales";
    const std::string id = SpoolMails(folder, 1).front();
    const std::string other = c.name(id);
    std::filesystem::create_hard_link(folder / (id + ".mail"), folder / other);

    const ProcessResult run = root.Run({"/send"});
    EXPECT_EQ(TimesSent(sink, id), c.delivered ? 1u : 0u);
    if (c.delivered) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(testsupport::FolderEntries(folder), std::vector<std::string>{id + ".send"});
        return;
    }
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    const std::string line = "sorvane10: account 'sales': mail " + id +
                             " is not sent, its delivery cannot be recorded: " + (folder / (id + ".mail")).string() +
                             " has another name as well, " + (folder / other).string() + ", ";
    EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("may have gone out") != std::string::npos,
              c.told.find("may have gone out") != std::string::npos)
        << run.err;
    EXPECT_EQ(testsupport::FolderEntries(folder), (std::vector<std::string>{other, id + ".mail"}));
}

INSTANTIATE_TEST_SUITE_P(Table, BatchSecondName, testing::ValuesIn(kSecondNames),
                         [](const testing::TestParamInfo<SecondName>& param) {
                             return std::string(param.param.label);
                         });

// --- SMTP sessions that break after they began ---

using RelayPeer = testsupport::ScriptedPeer;

// A relay that greets, takes HELO, then plays `rest` to the first client; its port in `port`.
std::shared_ptr<void> Relay(int& port, std::vector<RelayPeer::Step> rest)
{
    std::vector<RelayPeer::Step> script{RelayPeer::Send("220 relay ready\r\n"), RelayPeer::ReadLine(),
                                        RelayPeer::Send("250 relay\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    auto relay = std::make_shared<RelayPeer>(script);
    port = relay->Port();
    return relay;
}

// MAIL FROM, RCPT TO and DATA accepted.
std::vector<RelayPeer::Step> UpToTheContent(std::vector<RelayPeer::Step> rest)
{
    std::vector<RelayPeer::Step> script{RelayPeer::ReadLine(), RelayPeer::Send("250 ok\r\n"),
                                        RelayPeer::ReadLine(), RelayPeer::Send("250 ok\r\n"),
                                        RelayPeer::ReadLine(), RelayPeer::Send("354 go ahead\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

struct BrokenSession {
    const char* label;
    int mails;
    // Starts the server for the run (kept while it lasts) and sets its port.
    std::function<std::shared_ptr<void>(int& port)> serve;
    // The reason the line names; empty: any, as a cut races the client's next send or read.
    std::string reason;
    int timeoutSeconds = 60;
};

const BrokenSession kBrokenSessions[] = {
    {"CutInData", 2,
     [](int& port) {
         testsupport::SmtpSinkOptions options;
         options.dropAfterDataLines = 3;
         auto sink = std::make_shared<testsupport::SmtpSink>(options);
         port = sink->Port();
         return std::shared_ptr<void>(sink);
     },
     ""},
    {"CutAfterMailFrom", 1, [](int& port) { return Relay(port, {RelayPeer::ReadLine(), RelayPeer::Close()}); },
     "connection closed"},
    // The end of data's reply is waited for 10 minutes at the least (RFC 5321 4.5.3.2.6); lowered
    // to 1 s here, so the wait is the time-out of 2 s.
    {"StalledAfterTheContent", 1, [](int& port) { return Relay(port, UpToTheContent({RelayPeer::Hang()})); },
     "no reply to the end of data within 2 s", 2},
    {"ReplyOutOfTheProtocol", 1,
     [](int& port) {
         return Relay(port,
                      {RelayPeer::ReadLine(), RelayPeer::Send("HTTP/1.1 400 Bad Request\r\n"), RelayPeer::Close()});
     },
     "a reply out of the protocol: HTTP/1.1 400 Bad Request"},
};

class BatchBrokenSession : public testing::TestWithParam<BrokenSession> {};

// A session the server cuts or lets stall after it began leaves its mails queued for the next
// run; the run says so as for a server it cannot reach: exit 7 and one line naming the server,
// the reason and how many mails wait.
// Fault guarded: behind such a relay, runs kept the mails queued and ended 0 with nothing on
// standard error.
TEST_P(BatchBrokenSession, MailsLeftWaitingAreNamedWithTheServerAndExitCode7)
{
    const BrokenSession& c = GetParam();
    int port = 0;
    const std::shared_ptr<void> server = c.serve(port);
    SorvaneRoot root;
    CSMTPConfig relay = ServerAt(port, "relay");
    relay.Timeout = c.timeoutSeconds;
    relay.SendNotificationsToPM = 0;  // no warning mail opens a second session
    WriteSendOnlyConfiguration(root, relay);
    const std::filesystem::path folder = root.DefaultDataFolder() + "sales";
    const std::vector<std::string> ids = SpoolMails(folder, c.mails);

    const ProcessResult run = root.Run({"/send"}, SORVANE10_EXE, {"SORVANE_LONG_REPLY_SECONDS=1"});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    const std::string head = "sorvane10: SMTP server 'relay' (127.0.0.1:" + std::to_string(port) + ") session broken: ";
    EXPECT_EQ(run.err.rfind(head + c.reason, 0), 0u) << run.err;
    const std::string waiting = c.mails == 1 ? "; 1 mail waits\n" : "; " + std::to_string(c.mails) + " mails wait\n";
    EXPECT_TRUE(run.err.ends_with(waiting)) << run.err;
    for (const std::string& id : ids)
        EXPECT_TRUE(std::filesystem::exists(folder / (id + ".mail"))) << id;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchBrokenSession, testing::ValuesIn(kBrokenSessions),
                         [](const testing::TestParamInfo<BrokenSession>& param) {
                             return std::string(param.param.label);
                         });

// A mail the server refuses by its reply (554) is no broken session: without statistics it is
// given up at once, into BadEmails, the postmaster is warned, and the run ends 0 as before.
TEST(BatchRefusedMail, IsGivenUpAndWarnedOfWithoutFailingTheRun)
{
    testsupport::SmtpSinkOptions options;
    options.refuseDataContaining = "To: b@example.test";
    options.refuseReply = "554 5.7.1 refused for good";
    testsupport::SmtpSink sink(options);
    SorvaneRoot root;
    WriteSendOnlyConfiguration(root, ServerAt(sink.Port(), "sink"));
    const std::filesystem::path folder = root.DefaultDataFolder() + "sales";
    const std::vector<std::string> ids = SpoolMails(folder, 1);

    const ProcessResult run = root.Run({"/send"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(folder / "BadEmails" / (ids[0] + ".mail")));
    const std::vector<testsupport::RecordedMail> mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"postmaster@example.test"}) << "the warning";
}

struct GivenUpCase {
    const char* label;
    // How the server answers the mail, and the warning mail about it, which goes to it as well.
    testsupport::SmtpSinkOptions sink;
    // The mail was first refused for now 25 hours before the run.
    bool refusedForADay;
    // The server sends warning mails about failed mails to its postmaster.
    bool warnsPostmaster;
    // The end of the last failure the line names; "<server>" stands for the server's name.
    std::string cause;
    bool warningGoes;
    // The account's one recipient.
    std::string destination = "inbox@example.test";
};

// The ID SpoolMails gives its first mail.
const std::string kGivenUpId = "20261212101010-1";

testsupport::SmtpSinkOptions MailFromAnswered(const std::string& reply)
{
    testsupport::SmtpSinkOptions options;
    options.mailFromReply = reply;
    return options;
}

// Refuses the mails holding `text` with `reply` at the end of their data.
testsupport::SmtpSinkOptions ContentRefused(const std::string& text, const std::string& reply)
{
    testsupport::SmtpSinkOptions options;
    options.refuseDataContaining = text;
    options.refuseReply = reply;
    return options;
}

const GivenUpCase kGivenUpCases[] = {
    {"CutAtMailFromForADay", MailFromAnswered("drop"), true, true, "<server> session broken: connection closed",
     false},
    {"ReplyOutOfTheProtocolAtMailFromForADay", MailFromAnswered("HTTP/1.1 400 Bad Request"), true, true,
     "<server> session broken: a reply out of the protocol: HTTP/1.1 400 Bad Request", false},
    // The warning mail goes: only the mail itself has this subject.
    {"Refused451ForADay", ContentRefused("Subject: " + kGivenUpId, "451 4.7.1 greylisted, try again later"), true,
     true, ": 451 4.7.1 greylisted, try again later", true},
    // The warning mail names the mail's file, so it is refused as well.
    {"Refused554AndItsWarningToo", ContentRefused(kGivenUpId, "554 5.7.1 refused for good"), false, true,
     ": 554 5.7.1 refused for good", false},
    {"Refused554ByAServerThatSendsNoWarnings", ContentRefused(kGivenUpId, "554 5.7.1 refused for good"), false, false,
     ": 554 5.7.1 refused for good", false},
    // The sink answers a "tempfail" recipient with 452; the line names the recipient and the reply.
    {"RecipientRefused452ForADay", {}, true, true,
     "no recipients accepted: tempfail@example.test (452 4.2.2 <tempfail@example.test>: mailbox full, try later)",
     true, "tempfail@example.test"},
};

class BatchGivenUp : public testing::TestWithParam<GivenUpCase> {};

// A mail given up for passing trouble after its day, or one no warning mail to the postmaster
// told of (none went, or the server sends none), ends the run with exit 7 and one line naming
// the mail, its last failure and where it lies now. A mail refused for good whose warning went
// still ends 0 (BatchRefusedMail).
// Fault guarded: the run moved the mail to BadEmails and ended 0 with nothing on standard
// error; only the send log told.
TEST_P(BatchGivenUp, IsNamedWithItsLastFailureAndWhereItLiesExitCode7)
{
    const GivenUpCase& c = GetParam();
    testsupport::SmtpSink sink(c.sink);
    SorvaneRoot root;
    CSMTPConfig server = ServerAt(sink.Port(), "sink");
    server.SendNotificationsToPM = c.warnsPostmaster ? 1 : 0;
    WriteSendOnlyConfiguration(root, server, {}, c.destination);
    const std::filesystem::path folder = root.DefaultDataFolder() + "sales";
    ASSERT_EQ(SpoolMails(folder, 1), std::vector<std::string>{kGivenUpId});
    const std::filesystem::path record = folder / (kGivenUpId + ".refused");
    if (c.refusedForADay) {
        std::ofstream{record};
        std::filesystem::last_write_time(record, std::filesystem::last_write_time(record) - std::chrono::hours(25));
    }

    const ProcessResult run = root.Run({"/send"});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    const std::string given = "sorvane10: account 'sales': mail " + kGivenUpId + " given up";
    EXPECT_EQ(run.err.rfind(given + (c.refusedForADay ? " after a day of passing trouble" : ""), 0), 0u) << run.err;
    std::string cause = c.cause;
    if (cause.starts_with("<server>"))
        cause.replace(0, 8, "SMTP server 'sink' (127.0.0.1:" + std::to_string(sink.Port()) + ")");
    EXPECT_NE(run.err.find(cause + "; "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no warning mail about it reached the postmaster") == std::string::npos, c.warningGoes)
        << run.err;
    const std::filesystem::path badEmails = folder / "BadEmails" / (kGivenUpId + ".mail");
    EXPECT_TRUE(run.err.ends_with("; it now lies in " + badEmails.string() + "\n")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(badEmails));
    EXPECT_FALSE(std::filesystem::exists(record));
    ASSERT_EQ(sink.MailCount(), c.warningGoes ? 1u : 0u);
    // Fault guarded: the warning of the give-up repeated the first warning word for word, naming
    // the queued file, which no longer existed, and not saying that the mail was given up.
    if (c.warningGoes) {
        const std::string warning = CUtility::QPDecode(sink.Mails()[0].content).bytes;
        EXPECT_NE(warning.find("mail file: " + badEmails.string() + "\r\nmail " + kGivenUpId + " given up"),
                  std::string::npos)
            << warning;
        EXPECT_NE(warning.find(cause + "\r\n"), std::string::npos) << warning;
        EXPECT_EQ(warning.find((folder / (kGivenUpId + ".mail")).string()), std::string::npos) << warning;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BatchGivenUp, testing::ValuesIn(kGivenUpCases),
                         [](const testing::TestParamInfo<GivenUpCase>& param) {
                             return std::string(param.param.label);
                         });

// --- an admin's usual mistakes: each is named on standard error, with its exit code ---

// How a case runs sorvane10: its arguments and user, the peers it talks to (alive during the
// run), and what is looked at afterwards besides standard error and the exit code.
struct MistakeRun {
    std::vector<std::string> args;
    std::optional<apptest::OtherUser> runAs;
    std::shared_ptr<void> peers;
    std::function<void(const ProcessResult&)> after;
};

struct MistakeCase {
    const char* label;
    int exitCode;
    // Arranges the case below the root and sets the whole standard error the run must write.
    std::function<MistakeRun(SorvaneRoot&, std::string& err)> arrange;
};

std::string RegistryStorePath(const SorvaneRoot& root) { return root.Root() + "etc/dravel/sorvane/registry.ini"; }

// A mailbox "sales" with one mail on a real Dovecot, delivered to a real sink.
struct MailboxAndSink {
    MailboxAndSink() { dovecot.DropMail("sales", "From: a@example.test\r\nSubject: one\r\n\r\nbody\r\n"); }
    testsupport::DovecotServer dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink sink;
};

const MistakeCase kMistakeCases[] = {
    {"ConfigurationMovedAsideAtAnEarlierRunIsNamed", 4,
     [](SorvaneRoot& root, std::string& err) {
         std::filesystem::create_directories(root.DefaultDataFolder());
         std::ofstream(root.DefaultDataFolder() + "TelmoraSorvane.xml") << "<sorvan><Accounts><broken";
         if (root.Run({}).exitCode != 4)
             throw std::runtime_error("the broken configuration was not refused");
         std::string backup;
         for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder()))
             if (entry.path().filename().string().starts_with("TelmoraSorvane_backup_"))
                 backup = entry.path().string();
         const std::string text = apptest::NoConfigurationText(root, SORVANE10_EXE, true) +
                                  "; the last settings are in " + backup +
                                  ": fix it and rename it back to TelmoraSorvane.xml";
         err = "sorvane10: " + text + "\n";
         return MistakeRun{{"/recv"}, {}, {}, [&root, text](const ProcessResult&) {
                               EXPECT_NE(root.LogText(LogKindAdmin).find(text), std::string::npos)
                                   << root.LogText(LogKindAdmin);
                           }};
     }},
    {"UnknownOptionIsNamedAndTheUsageFollows", 2,
     [](SorvaneRoot&, std::string& err) {
         err = "sorvane10: unknown option '/bogus'\n";
         return MistakeRun{{"/bogus"}, {}, {}, [](const ProcessResult& run) {
                               EXPECT_NE(run.out.find("Available command line parameters are : "), std::string::npos);
                           }};
     }},
    {"RegistryStoreThatIsAFolder", 1,
     [](SorvaneRoot& root, std::string& err) {
         std::filesystem::create_directories(RegistryStorePath(root));
         err = "sorvane10: the registry store cannot be read: " + RegistryStorePath(root) +
               " is a folder, not a regular file\n";
         return MistakeRun{{}, {}, {}, [&root](const ProcessResult&) {
                               EXPECT_FALSE(std::filesystem::exists(root.DefaultDataFolder()));
                           }};
     }},
    {"RegistryStoreTheServiceUserCannotRead", 1,
     [](SorvaneRoot& root, std::string& err) {
         // Written by root with mode 0600; the run is the service user's.
         const platform::RegistryStore store(RegistryStorePath(root));
         if (!store.WriteValue("SOFTWARE\\DRAVEL\\SORVANE\\V4", "9506XW", platform::RegistryValue(root.Root() + "srv/")))
             throw std::runtime_error("registry store not written");
         root.OpenToOtherUsers();
         err = "sorvane10: the registry store cannot be read: open(" + RegistryStorePath(root) + "): Permission denied\n";
         return MistakeRun{{}, apptest::Nobody(), {}, [&root](const ProcessResult&) {
                               EXPECT_FALSE(std::filesystem::exists(root.DefaultDataFolder()));
                           }};
     }},
    {"ImapServerThatDisablesLoginGetsNoPassword", 7,
     [](SorvaneRoot& root, std::string& err) {
         // As a server announces it on its plain port until STARTTLS.
         auto server = std::make_shared<testsupport::ScriptedPeer>(std::vector<testsupport::ScriptedPeer::Step>{
             testsupport::ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\r\n"),
             testsupport::ScriptedPeer::Hang()});
         const int smtpPort = testsupport::ClosedTcpPort();
         root.WriteSalesToSinkConfiguration(ServerTypeImap, server->Port(), smtpPort, 5);
         // The warning mail about it finds no SMTP server either, and says so.
         err = "sorvane10: account 'sales': 127.0.0.1:" + std::to_string(server->Port()) +
               ": Unexpected LOGIN response, Last Response: the server accepts log-ins only over TLS (LOGINDISABLED): "
               "use IMAP over TLS for this account (servertype SIMAP, port 993)\n"
               "sorvane10: warning mail 'Connection error' about account 'sales' reached no SMTP server: SMTP server "
               "'sink' (127.0.0.1:" + std::to_string(smtpPort) + ") unreachable: Connection refused\n";
         return MistakeRun{{"/recv"}, {}, server, [peer = server.get()](const ProcessResult&) {
                               // A LOGIN would have been read while the client waited for its answer.
                               for (const std::string& line : peer->ReceivedLines())
                                   EXPECT_EQ(line.find(" LOGIN "), std::string::npos) << line;
                           }};
     }},
    {"PinnedFingerprintPastedAsOpensslPrintsIt", 0,
     [](SorvaneRoot& root, std::string& err) {
         auto peers = std::make_shared<MailboxAndSink>();
         // The command of the settings reference, as an admin runs it.
         const std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(peers->dovecot.ImapsPort()) +
                                     " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256";
         std::string printed = testsupport::RunCommand({"sh", "-c", command});
         printed.erase(printed.find_last_not_of("\r\n") + 1);
         if (!printed.starts_with("sha256 Fingerprint=") && !printed.starts_with("SHA256 Fingerprint="))
             throw std::runtime_error("openssl printed " + printed);
         root.WriteSalesToSinkConfiguration(ServerTypeSimap, peers->dovecot.ImapsPort(), peers->sink.Port(), 0, printed);
         err = "";
         return MistakeRun{{}, {}, peers, [sink = &peers->sink](const ProcessResult&) {
                               EXPECT_EQ(sink->Mails().size(), 1u);
                           }};
     }},
};

class AdminMistake : public testing::TestWithParam<MistakeCase> {};

TEST_P(AdminMistake, IsNamedOnStandardErrorWithItsExitCode)
{
    const MistakeCase& c = GetParam();
    SorvaneRoot root;
    std::string err;
    const MistakeRun how = c.arrange(root, err);
    const ProcessResult run = root.Run(how.args, SORVANE10_EXE, {}, how.runAs);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, err);
    if (how.after)
        how.after(run);
}

INSTANTIATE_TEST_SUITE_P(Table, AdminMistake, testing::ValuesIn(kMistakeCases),
                         [](const testing::TestParamInfo<MistakeCase>& param) { return std::string(param.param.label); });

struct KeptCommandLinesCase {
    const char* label;
    std::string start;
    std::string end;
    std::string virusCheck;
    std::vector<std::string> args;
    int queuedMails;  // waiting with no SMTP server configured: a failure of the run
    int exitCode;
    std::vector<std::string> lines;  // on standard error, without "sorvane10: "
};

const std::string kVirusCheckNeverRun = "CmdLineVirusCheck is set but never run: mails are not scanned";

const KeptCommandLinesCase kKeptCommandLines[] = {
    {"NoneSet", "", "", "", {"/send"}, 0, 0, {}},
    {"VirusCheckOnAPull", "", "", "/usr/bin/clamdscan --no-summary", {"/pullnow", "0"}, 0, 0, {kVirusCheckNeverRun}},
    {"AllThreeOnABatchRun",
     "/usr/local/bin/before",
     "/usr/local/bin/after",
     "/usr/bin/clamdscan",
     {},
     0,
     0,
     {"CmdLineStart is set but never run: no command runs before the run",
      "CmdLineEnd is set but never run: no command runs after the run", kVirusCheckNeverRun}},
    {"VirusCheckBesideAFailure",
     "",
     "",
     "/usr/bin/clamdscan",
     {"/send"},
     1,
     7,
     {kVirusCheckNeverRun, "no SMTP server configured; 1 mail waits"}},
};

class KeptCommandLines : public testing::TestWithParam<KeptCommandLinesCase> {};

// Fault guarded: a virus scanner set in CmdLineVirusCheck was never run, and nothing said so:
// the admin took the mails for scanned. Each run now tells each command line that is set and
// never run, on standard error and in the receive log; the exit code stays that of the run.
TEST_P(KeptCommandLines, AreToldAtEachRunWithoutChangingTheExitCode)
{
    const KeptCommandLinesCase& c = GetParam();
    SorvaneRoot root;
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    CAccounts& account = *config.AddAccount("sales").Value();
    account.pull = 0;
    account.dest = "inbox@example.test";
    config.CmdLineStart = c.start;
    config.CmdLineEnd = c.end;
    config.CmdLineVirusCheck = c.virusCheck;
    root.WriteConfiguration(config);
    SpoolMails(root.DefaultDataFolder() + "sales", c.queuedMails);

    const ProcessResult run = root.Run(c.args);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::string err;
    for (const std::string& line : c.lines)
        err += "sorvane10: " + line + "\n";
    EXPECT_EQ(run.err, err);
    const std::string receiveLog = root.LogText(LogKindReceive);
    for (const std::string& line : c.lines) {
        if (line.find(" never run: ") != std::string::npos) {
            EXPECT_EQ(apptest::CountOf(receiveLog, line), 1u) << receiveLog;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeptCommandLines, testing::ValuesIn(kKeptCommandLines),
                         [](const testing::TestParamInfo<KeptCommandLinesCase>& param) {
                             return std::string(param.param.label);
                         });

// A POP3 server that stalls in the middle of the third RETR: the first run delivers mails 1 and
// 2 and ends its log with the failure; the next run deletes them on the server without fetching
// them again and delivers mail 3. The SMTP server gets each mail once.
TEST(BatchRun, ServerStallingInTheThirdFetchGetsEveryMailDeliveredOnce)
{
    testsupport::SmtpSink sink;
    const std::vector<std::string> mails = {KillTestMail(1, 0), KillTestMail(2, 0), KillTestMail(3, 0)};
    SorvaneRoot root;
    {
        testsupport::ScriptedPeer stalling(testsupport::Pop3StallingInThirdFetch(mails));
        root.WriteSalesToSinkConfiguration(ServerTypePop3, stalling.Port(), sink.Port(), 1);
        const ProcessResult run = root.Run({});
        // The broken session is a failure of the account: exit 7 and its line on standard error.
        ASSERT_EQ(run.exitCode, 7) << run.err;
        EXPECT_NE(run.err.find("account 'sales'"), std::string::npos) << run.err;
    }
    const std::string firstLog = root.LogText(LogKindReceive);
    EXPECT_NE(firstLog.find("account sales: pulling was not completed: "), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("Pulling was completed successfully."), std::string::npos) << firstLog;

    testsupport::ScriptedPeer next(testsupport::Pop3AfterTheStall(mails));
    root.WriteSalesToSinkConfiguration(ServerTypePop3, next.Port(), sink.Port(), 1);
    const ProcessResult again = root.Run({});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> sent = next.ReceivedLines();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), testsupport::Pop3CommandsAfterTheStall());

    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        delivered.push_back(mail.content);
    std::sort(delivered.begin(), delivered.end());
    std::vector<std::string> expected = mails;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(delivered == expected) << delivered.size() << " mails delivered of " << expected.size();
}

// A mail that a server sends in a way that must not fail its download: it is received whole,
// delivered and deleted on the server, and the run ends 0.
struct AwkwardMail {
    const char* label;
    std::string mail;
    // How the mail and its end marker follow RETR's "+OK".
    std::function<testsupport::ScriptedPeer::Step(const std::string& data)> sent;
    // The size LIST names; empty: the mail's own.
    std::vector<size_t> listed;
    std::vector<std::string> environment;
};

const AwkwardMail kAwkwardMails[] = {
    // A slow link is not a stalled server: 256 KB at 16 KB/s take some 16 s, past the 10 s grace
    // of a reply with a time-out of 5 s (a mail's 10 minutes lowered to 1 s), yet keep up the
    // floor rate all along.
    {"OverASlowLink", KillTestMail(4, 256 * 1024),
     [](const std::string& data) {
         return testsupport::ScriptedPeer::Trickle(data, 4096, std::chrono::milliseconds(250));
     },
     {}, {"SORVANE_LONG_REPLY_SECONDS=1"}},
    // Fault guarded: a 200 KB mail the server listed as 0 bytes was cut at every run ("mail
    // larger than 65536 bytes") and stayed on the server for good.
    {"ListedAsZeroBytes", KillTestMail(5, 200 * 1024),
     [](const std::string& data) { return testsupport::ScriptedPeer::Send(data); }, {0}, {}},
};

class BatchAwkwardMail : public testing::TestWithParam<AwkwardMail> {};

TEST_P(BatchAwkwardMail, IsReceivedWholeDeliveredAndDeleted)
{
    using namespace testsupport::pop3script;
    using Peer = testsupport::ScriptedPeer;
    const AwkwardMail& c = GetParam();
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    Peer server(Listed({c.mail},
                       {Peer::ReadLine(), Peer::Send("+OK\r\n"), c.sent(c.mail + ".\r\n"), Peer::ReadLine(),
                        Peer::Send("+OK deleted\r\n"), Peer::ReadLine(), Peer::Send("+OK bye\r\n"), Peer::Hang()},
                       {}, c.listed));
    root.WriteSalesToSinkConfiguration(ServerTypePop3, server.Port(), sink.Port(), 5);
    const ProcessResult run = root.Run({}, SORVANE10_EXE, c.environment);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> sent = server.ReceivedLines();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
              (std::vector<std::string>{"STAT", "UIDL", "LIST", "RETR 1", "DELE 1", "QUIT"}));
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_TRUE(sink.Mails()[0].content == c.mail) << sink.Mails()[0].content.size() << " bytes of " << c.mail.size();
}

INSTANTIATE_TEST_SUITE_P(Table, BatchAwkwardMail, testing::ValuesIn(kAwkwardMails),
                         [](const testing::TestParamInfo<AwkwardMail>& param) { return std::string(param.param.label); });

// Fault guarded: a server that scans each mail and sends "250-scanning" every few seconds
// before its 250 was cut at two time-outs, and the next run sent the mail again. After the end
// of data each wait lasts up to 10 minutes (lowered to 20 s here), however short `Timeout`.
TEST(BatchRun, ServerScanningEachMailBeforeItsReplyGetsItOnce)
{
    testsupport::SmtpSinkOptions scanning;
    scanning.scanningLines = 2;
    scanning.scanningEverySeconds = 1.5;
    testsupport::SmtpSink sink(scanning);
    SorvaneRoot root;
    CSMTPConfig server = ServerAt(sink.Port());
    server.Timeout = 1;
    WriteSendOnlyConfiguration(root, server);
    const std::vector<std::string> ids = SpoolMails(root.DefaultDataFolder() + "sales");
    for (int run = 0; run < 2; ++run) {
        const ProcessResult result = root.Run({"/send"}, SORVANE10_EXE, {"SORVANE_LONG_REPLY_SECONDS=20"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    for (const std::string& id : ids)
        EXPECT_EQ(TimesSent(sink, id), 1u) << id;
}

// A warning mail that no server took is said once, with the cause of the server that failed
// it; the delivery's line of that server does not say the cause again.
// Fault guarded: the warning mails of a run were tried at a server that never greeted, two
// time-outs each, and one that reached no server was told nowhere but the reporting log.
TEST(BatchWarning, AWarningNoServerTookIsOneLineAndTheServerCauseIsToldOnce)
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", kPassword}});
    testsupport::ScriptedPeer silent({testsupport::ScriptedPeer::Hang()});
    SorvaneRoot root;
    CMasterConfig config;
    AddSalesAccount(config, root, dovecot.Pop3Port(), kWrongPassword);
    config.m_smtpServers.push_back(ServerAt(silent.Port()));
    config.m_smtpServers.back().Timeout = 1;
    root.WriteConfiguration(config);
    SpoolMails(root.DefaultDataFolder() + "sales", 1);

    const ProcessResult run = root.Run({});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    const std::string server = "SMTP server 'mail' (127.0.0.1:" + std::to_string(silent.Port()) + ")";
    const std::string accountLine = "sorvane10: account 'sales': 127.0.0.1:" + std::to_string(dovecot.Pop3Port()) + ": ";
    EXPECT_EQ(run.err.rfind(accountLine, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nsorvane10: warning mail 'Connection error' about account 'sales' reached no SMTP server: " +
                           server + " no greeting within 1 s\nsorvane10: " + server +
                           " stopped for this run; 1 mail waits\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 3u) << run.err;
    EXPECT_EQ(silent.ReceivedLines(), std::vector<std::string>{});
}

// A POP3 server that refuses to delete a mail just stored: the mail is delivered, the run
// ends with exit 7 and one line that says the mail is stored and its deletion waits for the
// next run, and the log does not call the run completed. The next run deletes the mail without
// fetching it again; the SMTP server gets it once.
// Fault guarded: the line said "mail 1 not received" and the log ended "Pulling was completed
// successfully.".
TEST(BatchRun, Pop3ServerRefusingToDeleteAStoredMailGetsItDeliveredOnceAndDeletedNextRun)
{
    using namespace testsupport::pop3script;
    using Peer = testsupport::ScriptedPeer;
    testsupport::SmtpSink sink;
    const std::vector<std::string> mails = {KillTestMail(1, 0)};
    SorvaneRoot root;
    {
        Peer refusing(Listed(mails, {Peer::ReadLine(), Peer::Send("+OK\r\n" + mails[0] + ".\r\n"), Peer::ReadLine(),
                                     Peer::Send("-ERR [IN-USE] mailbox busy, try later\r\n"), Peer::ReadLine(),
                                     Peer::Send("+OK bye\r\n"), Peer::Hang()}));
        root.WriteSalesToSinkConfiguration(ServerTypePop3, refusing.Port(), sink.Port());
        const ProcessResult run = root.Run({});
        EXPECT_EQ(run.exitCode, 7) << run.err;
        const std::string id = MakeMailFileId("sales", "stall-uid-1", platform::DefaultClock());
        EXPECT_EQ(run.err, "sorvane10: account 'sales': mail 1 (ID " + id +
                               ") is stored; its deletion on the server waits for the next run: Unexpected DELE "
                               "response, Last Response: -ERR [IN-USE] mailbox busy, try later\n");
    }
    const std::string log = root.LogText(LogKindReceive);
    EXPECT_NE(log.find("account sales: pulling was not completed: mail 1 (ID "), std::string::npos) << log;
    EXPECT_EQ(log.find("Pulling was completed successfully."), std::string::npos) << log;
    ASSERT_EQ(sink.Mails().size(), 1u);

    Peer next(Listed(mails, {Peer::ReadLine(), Peer::Send("+OK deleted\r\n"), Peer::ReadLine(), Peer::Send("+OK bye\r\n"),
                             Peer::Hang()}));
    root.WriteSalesToSinkConfiguration(ServerTypePop3, next.Port(), sink.Port());
    const ProcessResult again = root.Run({});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> sent = next.ReceivedLines();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
              (std::vector<std::string>{"STAT", "UIDL", "LIST", "DELE 1", "QUIT"}));
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(sink.Mails()[0].content, mails[0]);
}

// The unique ID the POP3 server lists for the first mail of `user`.
std::string FirstPop3Uid(const testsupport::DovecotServer& dovecot, const std::string& user)
{
    const CLogging silent;
    CPOP3Connection pop3(silent);
    pop3.Connect("127.0.0.1", dovecot.Pop3Port(), user, "secret", false, false, MailboxProtocolPOP3);
    pop3.ListUIDs();
    const std::string uid = pop3.GetMessageUID(1);
    pop3.Disconnect(MailboxProtocolPOP3, true);
    return uid;
}

// A delivered mail's row as an upgraded database holds it: no account name, the ID that the
// server's unique ID `uid` gives, the size of `mail` in KB.
_ReportMail RowWithoutAccountName(const std::string& uid, const std::string& mail)
{
    _ReportMail row;
    row.File = MakeMailFileId("", uid, platform::DefaultClock());
    row.MailStatus = MailStatusDelivered;
    row.Size = static_cast<double>(mail.size()) / 1024.0;
    return row;
}

// An upgraded statistics database holds rows without account name. Such a row never deletes a
// mail unread, though its ID is a new mail's: neither a POP3 mail's nor the IMAP mails of two
// accounts whose UIDs (of three digits, so their IDs are the same) the row names. With
// PullDuplicates off and leave-on-server off, each mail is received, delivered once and
// deleted after storing.
// Fault guarded: STAT, UIDL, LIST, DELE 1 and no RETR; the mail gone, exit 0.
TEST(BatchRun, ARowWithoutAccountNameDeletesNoMailUnread)
{
    const std::vector<std::string> users = {"sales", "office", "support"};
    std::vector<testsupport::MailboxUser> mailboxes;
    for (const std::string& user : users)
        mailboxes.push_back({user, "secret"});
    testsupport::DovecotServer dovecot(mailboxes);
    testsupport::SmtpSink sink;
    std::vector<std::string> mails;
    for (const std::string& user : users) {
        dovecot.RecreateMailbox(user, 7, 500);
        mails.push_back("From: a@example.test\r\nTo: " + user + "@example.test\r\nSubject: new\r\n\r\nbody\r\n");
        dovecot.DropMail(user, mails.back());
    }
    SorvaneRoot root;
    CMasterConfig config;
    config.PullDuplicates = 0;
    AddAccountToSink(config, "sales", ServerTypePop3, dovecot.Pop3Port());
    AddAccountToSink(config, "office", ServerTypeImap, dovecot.ImapPort());
    AddAccountToSink(config, "support", ServerTypeImap, dovecot.ImapPort());
    AddSink(config, sink);
    const std::string file = UseNewSqliteDatabase(config, root);
    root.WriteConfiguration(config);

    // The rows carry the sizes of the new mails, so nothing tells them from those mails.
    CReporting reporting;
    reporting.Init(DatabaseAccess, 0, 1, file, "", "", "", "");
    ASSERT_TRUE(reporting.WriteMailIDToDB({}, RowWithoutAccountName(FirstPop3Uid(dovecot, "sales"), mails[0])));
    ASSERT_TRUE(reporting.WriteMailIDToDB({}, RowWithoutAccountName("500", mails[1])));
    reporting.CloseDBConnection();

    const ProcessResult run = root.Run({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::sort(mails.begin(), mails.end());
    EXPECT_EQ(DeliveredContents(sink), mails) << "each mail received and delivered once";
    for (const std::string& user : users)
        EXPECT_EQ(dovecot.MailCount(user), 0u) << user;
    EXPECT_NE(root.LogText(LogKindReceive).find("is known only from a statistics row without account name; it is "
                                                "received"),
              std::string::npos);
}

// Leave-on-server on and a row without account name whose ID is a new mail's (IMAP UIDs of
// different accounts give the same IDs): a row whose size is not the size the server lists is
// another mail's, and the mail is received and delivered once; so is an IMAP mail that reached
// the mailbox after the row was pulled (its INTERNALDATE; rows of the era before rows named
// their account carry no size to tell). A row of the same size, or of none, pulled after the
// mail arrived or where the server tells no date (POP3, or a date more than a day ahead of the
// clock), may be this account's mail from before rows named their account: the mail stays on the
// server, and the receive log names it and why.
// Fault guarded: the mail was never received, exit 0, and the receive log said only "Pop3
// MailBox has: 1 Emails"; for a new IMAP mail and a row pulled in 2020 the same. A mail dated
// three days ahead was received, though a row of its size pulled today may be it.
enum class RowSize { Other, Same, Null };
// A row the program writes now, or one of the era before rows named their account (only File
// and PullDate set) pulled before or after the mail reached the mailbox.
enum class RowEra { Now, OldPulledBeforeTheMailArrived, OldPulledAfterTheMailArrived };

struct RowWithoutAccountCase {
    const char* label;
    int servertype;
    RowSize size;
    RowEra era = RowEra::Now;
    // Its INTERNALDATE three days ahead of the clock, as a server whose clock runs ahead gives.
    bool mailDatedAhead = false;
};

class LeftOnServer : public testing::TestWithParam<RowWithoutAccountCase> {};

TEST_P(LeftOnServer, ARowWithoutAccountNameLeavesANewMailUnreadOnlyWhenItMayBeThatMailAndSaysSo)
{
    const RowWithoutAccountCase& c = GetParam();
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    testsupport::SmtpSink sink;
    dovecot.RecreateMailbox("sales", 7, 500);
    const std::string mail = "From: a@example.test\r\nTo: sales@example.test\r\nSubject: new\r\n\r\nbody\r\n";
    const std::filesystem::path dropped = dovecot.DropMail("sales", mail);
    // Dovecot takes a Maildir mail's INTERNALDATE from its file's time; the old row is of 2020.
    if (c.era == RowEra::OldPulledAfterTheMailArrived)
        std::filesystem::last_write_time(dropped, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{
                                                      std::chrono::sys_days{std::chrono::year{2019} / 6 / 1}}));
    if (c.mailDatedAhead)
        std::filesystem::last_write_time(dropped, std::chrono::file_clock::now() + std::chrono::days(3));
    SorvaneRoot root;
    CMasterConfig config;
    const bool imap = c.servertype == ServerTypeImap;
    AddAccountToSink(config, "sales", c.servertype, imap ? dovecot.ImapPort() : dovecot.Pop3Port()).leavemail = 1;
    AddSink(config, sink);
    const std::string file = UseNewSqliteDatabase(config, root);
    root.WriteConfiguration(config);
    _ReportMail row = RowWithoutAccountName(imap ? "500" : FirstPop3Uid(dovecot, "sales"), mail);
    if (c.size == RowSize::Other)
        row.Size += 0.5;
    if (c.era == RowEra::Now) {
        CReporting reporting;
        reporting.Init(DatabaseAccess, 0, 1, file, "", "", "", "");
        ASSERT_TRUE(reporting.WriteMailIDToDB({}, row));
    } else {
        soci::session(*factory_sqlite3(), "db=\"" + file + "\"")
            << "INSERT INTO PulledEmails (File, PullDate) VALUES (:file, '2020-03-01 10:00:00')", soci::use(row.File);
    }
    if (c.size == RowSize::Null)
        soci::session(*factory_sqlite3(), "db=\"" + file + "\"") << "UPDATE PulledEmails SET Size = NULL";

    for (int run = 0; run < 2; ++run) {
        const ProcessResult result = root.Run({});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    const bool received = c.size == RowSize::Other || (imap && c.era == RowEra::OldPulledBeforeTheMailArrived);
    EXPECT_EQ(DeliveredContents(sink), received ? std::vector<std::string>{mail} : std::vector<std::string>{});
    EXPECT_EQ(dovecot.MailCount("sales"), 1u);
    const std::string log = root.LogText(LogKindReceive);
    const std::string leftUnread = "account sales: mail 1 (ID " + row.File + ") stays on the server unread: ";
    EXPECT_EQ(apptest::CountOf(log, leftUnread), received ? 0u : 2u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftOnServer,
    testing::Values(
        RowWithoutAccountCase{"Pop3RowOfAnotherSize", ServerTypePop3, RowSize::Other},
        RowWithoutAccountCase{"ImapRowOfAnotherSize", ServerTypeImap, RowSize::Other},
        RowWithoutAccountCase{"Pop3RowOfTheSameSize", ServerTypePop3, RowSize::Same},
        RowWithoutAccountCase{"ImapRowWithoutSize", ServerTypeImap, RowSize::Null},
        RowWithoutAccountCase{"ImapRowOfTheSameSizeAndAMailDatedAheadOfTheClock", ServerTypeImap, RowSize::Same,
                              RowEra::Now, true},
        RowWithoutAccountCase{"ImapOldRowPulledBeforeTheMailArrived", ServerTypeImap, RowSize::Null,
                              RowEra::OldPulledBeforeTheMailArrived},
        RowWithoutAccountCase{"ImapOldRowPulledAfterTheMailArrived", ServerTypeImap, RowSize::Null,
                              RowEra::OldPulledAfterTheMailArrived},
        RowWithoutAccountCase{"Pop3OldRowPulledBeforeTheMailArrived", ServerTypePop3, RowSize::Null,
                              RowEra::OldPulledBeforeTheMailArrived}),
    [](const testing::TestParamInfo<RowWithoutAccountCase>& param) { return std::string(param.param.label); });

// A database that opens but fails its statements (another connection holds the SQLite file's
// write lock): both accounts and the delivery meet the failure, the run names it on standard
// error once, and every mail is delivered once.
// Fault guarded: one line per account and one more for the delivery.
TEST(BatchRun, ALockedDatabaseIsNamedOncePerProcess)
{
    testsupport::DovecotServer dovecot(
        std::vector<testsupport::MailboxUser>{{"sales", "secret"}, {"support", "secret"}});
    testsupport::SmtpSink sink;
    std::vector<std::string> mails = {KillTestMail(1, 0), KillTestMail(2, 0)};
    dovecot.DropMail("sales", mails[0]);
    dovecot.DropMail("support", mails[1]);
    SorvaneRoot root;
    CMasterConfig config;
    AddAccountToSink(config, "sales", ServerTypePop3, dovecot.Pop3Port());
    AddAccountToSink(config, "support", ServerTypePop3, dovecot.Pop3Port());
    AddSink(config, sink);
    const std::string file = UseNewSqliteDatabase(config, root);
    root.WriteConfiguration(config);
    soci::session lock(*factory_sqlite3(), "db=\"" + file + "\"");
    lock << "BEGIN IMMEDIATE";

    const ProcessResult run = root.Run({});
    lock << "ROLLBACK";
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("sorvane10: statistics database " + file + " cannot be used: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("database is locked"), std::string::npos) << run.err;
    std::sort(mails.begin(), mails.end());
    EXPECT_EQ(DeliveredContents(sink), mails);
}

// --- a statistics database that is on but cannot be used ---
// An account that leaves its mails on the server, statistics on, archiving that deletes the
// archived files: after the first run the database rows are the only record of the mails still
// on the server. A run without the database must neither take them for new nor lose a mail
// that arrived meanwhile; the run after the database is back delivers that mail, once.
struct UnusableDatabase {
    const char* label;
    // Sets the configuration's database; returns the words the failure line names it by.
    std::function<std::string(CMasterConfig& config, const SorvaneRoot& root)> use;
    std::function<void(const SorvaneRoot& root)> breakIt;
    std::function<void(const SorvaneRoot& root)> mend;
};

std::string SqliteFile(const SorvaneRoot& root) { return root.Root() + "stats/sorvane.db"; }

const UnusableDatabase kUnusableDatabases[] = {
    {"SqliteFileReplacedByAFolder",
     [](CMasterConfig& config, const SorvaneRoot& root) {
         std::filesystem::create_directories(root.Root() + "stats");
         config.DatabaseType = DatabaseAccess;
         config.AccessDatabase = SqliteFile(root);
         return SqliteFile(root);
     },
     [](const SorvaneRoot& root) {
         std::filesystem::rename(SqliteFile(root), SqliteFile(root) + ".away");
         std::filesystem::create_directory(SqliteFile(root));
     },
     [](const SorvaneRoot& root) {
         std::filesystem::remove(SqliteFile(root));
         std::filesystem::rename(SqliteFile(root) + ".away", SqliteFile(root));
     }},
    {"MariaDbStopped",
     [](CMasterConfig& config, const SorvaneRoot&) {
         testsupport::MariaDbServer& server = StatisticsServer();
         server.ResetDatabase();
         config.DatabaseType = DatabaseMySql;
         config.SqlServerName = "127.0.0.1:" + std::to_string(server.Port());
         config.SqlDatabase = server.Database();
         config.SqlServerUser = server.User();
         config.SqlServerPassword = server.Password();
         return "'" + server.Database() + "' on 127.0.0.1:" + std::to_string(server.Port());
     },
     [](const SorvaneRoot&) { StatisticsServer().Stop(); }, [](const SorvaneRoot&) { StatisticsServer().Start(); }},
};

class BatchUnusableDatabase : public testing::TestWithParam<UnusableDatabase> {};

TEST_P(BatchUnusableDatabase, LeaveOnServerMailsAreNeitherDeliveredTwiceNorLost)
{
    const UnusableDatabase& c = GetParam();
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    CMasterConfig config;
    CAccounts& account = *config.AddAccount("sales").Value();
    account.m_POPHOST = "127.0.0.1";
    account.port = dovecot.Pop3Port();
    account.m_UID = "sales";
    account.m_PWD = "secret";
    account.m_bDomainAccount = 0;
    account.dest = "inbox@example.test";
    account.leavemail = 1;
    config.m_smtpServers.push_back(ServerAt(sink.Port(), "sink"));
    config.UseDatabase = 1;
    const std::string database = c.use(config, root);
    root.WriteConfiguration(config);
    std::vector<std::string> mails;
    for (int i = 1; i <= 3; ++i) {
        mails.push_back(KillTestMail(i, 0));
        dovecot.DropMail("sales", mails.back());
    }
    const auto delivered = [&] { return DeliveredContents(sink); };

    const ProcessResult first = root.Run({});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(delivered(), mails);
    // The archiving takes the files changed before the second its run begins.
    const auto written = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    testsupport::WaitUntil([written] { return std::chrono::system_clock::now() >= written + std::chrono::seconds(1); });
    config.m_bArchive = 1;
    config.m_strArchiveFolder = root.Root() + "archives";
    config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    root.WriteConfiguration(config);
    const ProcessResult archived = root.Run({});
    ASSERT_EQ(archived.exitCode, 0) << archived.err;
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "sales"))
        ASSERT_NE(entry.path().extension(), ".send") << "the archiving deletes the delivered files";
    ASSERT_EQ(sink.Mails().size(), 3u);

    c.breakIt(root);
    mails.push_back(KillTestMail(4, 0));
    dovecot.DropMail("sales", mails.back());
    const ProcessResult down = root.Run({});
    EXPECT_EQ(down.exitCode, 7) << down.err;
    EXPECT_EQ(apptest::CountOf(down.err, "\n"), 1u) << down.err;
    EXPECT_EQ(down.err.rfind("sorvane10: statistics database " + database + " cannot be used: ", 0), 0u) << down.err;
    if (!config.SqlServerPassword.empty()) {
        EXPECT_EQ(down.err.find(config.SqlServerPassword), std::string::npos) << down.err;
    }
    EXPECT_EQ(sink.Mails().size(), 3u) << "nothing is delivered twice";
    EXPECT_EQ(dovecot.MailCount("sales"), 4u);
    EXPECT_NE(root.LogText(LogKindReceive).find("account sales: pulling was not completed: "), std::string::npos);

    c.mend(root);
    const ProcessResult back = root.Run({});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    std::sort(mails.begin(), mails.end());
    EXPECT_EQ(delivered(), mails) << "each mail delivered once, the one of the failed run too";
    EXPECT_EQ(dovecot.MailCount("sales"), 4u);
}

// A POP3 server that stalls in the third fetch leaves mails 1 and 2 delivered with their
// deletions recorded but unconfirmed; then their spool files go (archived with deletion, or
// deleted in the console). While the database does not answer, the run cannot tell those mails
// from new ones: it stops the account's session with every mail on the server and delivers
// nothing twice. The run after the database is back deletes them unread and delivers mail 3.
// Fault guarded: the run fetched, deleted and delivered mail 1 again.
TEST_P(BatchUnusableDatabase, RecordedDeletionWhoseFileIsGoneIsNeitherReceivedAgainNorLost)
{
    using namespace testsupport::pop3script;
    using Peer = testsupport::ScriptedPeer;
    const UnusableDatabase& c = GetParam();
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    CMasterConfig config;
    AddSink(config, sink);
    config.UseDatabase = 1;
    const std::string database = c.use(config, root);
    const auto runAgainst = [&](const Peer& peer) {
        config.m_accounts.clear();
        AddAccountToSink(config, "sales", ServerTypePop3, peer.Port()).timeout = 1;
        root.WriteConfiguration(config);
        return root.Run({});
    };
    std::vector<std::string> mails = {KillTestMail(1, 0), KillTestMail(2, 0), KillTestMail(3, 0)};
    {
        const Peer stalling(testsupport::Pop3StallingInThirdFetch(mails));
        ASSERT_EQ(runAgainst(stalling).exitCode, 7);
    }
    ASSERT_EQ(sink.Mails().size(), 2u);
    const std::string spool = root.DefaultDataFolder() + "sales";
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        if (entry.path().extension() == ".send")
            std::filesystem::remove(entry.path());
    ASSERT_TRUE(std::filesystem::exists(spool + "/.pending-deletions"));

    c.breakIt(root);
    {
        const Peer listing(Listed(mails, {Peer::ReadLine(), Peer::Send("+OK bye\r\n"), Peer::Hang()}));
        const ProcessResult down = runAgainst(listing);
        EXPECT_EQ(down.exitCode, 7) << down.err;
        EXPECT_EQ(apptest::CountOf(down.err, "\n"), 1u) << down.err;
        EXPECT_EQ(down.err.rfind("sorvane10: statistics database " + database + " cannot be used: ", 0), 0u)
            << down.err;
        const std::vector<std::string> sent = listing.ReceivedLines();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
                  (std::vector<std::string>{"STAT", "UIDL", "LIST", "QUIT"}));
    }
    EXPECT_EQ(sink.Mails().size(), 2u) << "nothing is delivered twice";
    EXPECT_NE(root.LogText(LogKindReceive).find("account sales: pulling was not completed: the statistics database "
                                                "did not answer"),
              std::string::npos);

    c.mend(root);
    const Peer next(testsupport::Pop3AfterTheStall(mails));
    const ProcessResult back = runAgainst(next);
    EXPECT_EQ(back.exitCode, 0) << back.err;
    const std::vector<std::string> sent = next.ReceivedLines();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), testsupport::Pop3CommandsAfterTheStall());
    std::sort(mails.begin(), mails.end());
    EXPECT_EQ(DeliveredContents(sink), mails) << "each mail delivered once";
}

INSTANTIATE_TEST_SUITE_P(Table, BatchUnusableDatabase, testing::ValuesIn(kUnusableDatabases),
                         [](const testing::TestParamInfo<UnusableDatabase>& param) {
                             return std::string(param.param.label);
                         });

}  // namespace
