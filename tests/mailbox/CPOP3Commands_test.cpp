// POP3 client against a scripted peer, for what a real server never does.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <gtest/gtest.h>

#include "mailbox/CPOP3Connection.h"
#include "net/CPOP3Exception.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ScopedEnv.h"

using testsupport::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

using Step = ScriptedPeer::Step;

// Greeting and USER/PASS accepted, then `rest`.
std::vector<Step> LoggedIn(std::vector<Step> rest)
{
    std::vector<Step> script = {ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n"),
                                ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK logged in\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

// STAT and LIST for one mail of 100 bytes, or of `listedSize`.
std::vector<Step> OneMailListed(std::vector<Step> rest, std::size_t listedSize = 100)
{
    const std::string size = std::to_string(listedSize);
    std::vector<Step> script = {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK 1 " + size + "\r\n"),
                                ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n1 " + size + "\r\n.\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return LoggedIn(script);
}

class Pop3Scripted : public ::testing::Test {
protected:
    void Connect(ScriptedPeer& peer, std::chrono::milliseconds timeout = 10s, bool apop = false,
                 const std::string& user = "anna", const std::string& password = "secret")
    {
        m_pop3.m_dwTimeout = timeout;
        m_pop3.Connect("127.0.0.1", peer.Port(), user, password, false, apop, MailboxProtocolPOP3);
    }
    int ConnectFailure(ScriptedPeer& peer, std::chrono::milliseconds timeout = 10s)
    {
        try {
            Connect(peer, timeout);
        } catch (const CPOP3Exception& failure) {
            EXPECT_FALSE(m_pop3.m_bPOP3Connected);
            EXPECT_FALSE(m_pop3.GetLastErrorText().empty());
            return failure.Code();
        }
        ADD_FAILURE() << "connect succeeded";
        return 0;
    }
    // `header`: TOP n 0 instead of RETR n.
    int RetrieveFailure(int n = 1, bool header = false)
    {
        CPOP3Buffer mail = "stale";
        try {
            if (header)
                m_pop3.RetrieveHeader(n, mail);
            else
                m_pop3.Retrieve(n, mail);
        } catch (const CPOP3Exception& failure) {
            m_failureClass = failure.Class();
            return failure.Code();
        }
        ADD_FAILURE() << "retrieve succeeded with " << mail;
        return 0;
    }

    CapturedLog m_log;
    CPOP3Connection m_pop3{m_log.Log()};
    // The class of the last failure RetrieveFailure caught.
    kvEmailFramework::ReplyClass m_failureClass = kvEmailFramework::ReplyClass::Accepted;
};

}  // namespace

TEST_F(Pop3Scripted, SilentServerEndsTheConnectAfterTheTimeOut)
{
    ScriptedPeer peer({ScriptedPeer::Hang()});
    EXPECT_EQ(ConnectFailure(peer, 200ms), IDS_POP3_UNEXPECTED_LOGIN);
}

TEST_F(Pop3Scripted, NegativeGreetingIsALoginFailure)
{
    ScriptedPeer peer({ScriptedPeer::Send("-ERR too busy\r\n"), ScriptedPeer::Hang()});
    EXPECT_EQ(ConnectFailure(peer), IDS_POP3_UNEXPECTED_LOGIN);
    EXPECT_NE(m_pop3.GetLastErrorText().find("-ERR too busy"), std::string::npos);
}

// The class hands the caller what to do next: wait and retry, or give up on the account.
TEST(Pop3FailureClass, ConnectFailureCarriesTheClassOfItsCause)
{
    using kvEmailFramework::ReplyClass;
    const auto afterUser = [](const char* reply) {
        return std::vector<Step>{ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n"),
                                 ScriptedPeer::ReadLine(), ScriptedPeer::Send(reply), ScriptedPeer::Hang()};
    };
    struct Case {
        const char* label;
        std::vector<Step> script;
        int code;
        ReplyClass expected;
    };
    const Case cases[] = {
        {"mailbox locked", afterUser("-ERR [IN-USE] locked by another session\r\n"), IDS_POP3_UNEXPECTED_LOGIN,
         ReplyClass::TemporaryFailure},
        {"server trouble", afterUser("-ERR [SYS/TEMP] try later\r\n"), IDS_POP3_UNEXPECTED_LOGIN,
         ReplyClass::TemporaryFailure},
        {"wrong password", afterUser("-ERR [AUTH] wrong\r\n"), IDS_POP3_UNEXPECTED_LOGIN, ReplyClass::PermanentFailure},
        {"negative greeting", {ScriptedPeer::Send("-ERR too busy\r\n"), ScriptedPeer::Hang()}, IDS_POP3_UNEXPECTED_LOGIN,
         ReplyClass::PermanentFailure},
        {"silent server", {ScriptedPeer::Hang()}, IDS_POP3_UNEXPECTED_LOGIN, ReplyClass::BrokenConnection},
        {"dropped after the greeting", {ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Close()},
         IDS_POP3_GRACEFUL_DISCONNECT, ReplyClass::BrokenConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPeer peer(c.script);
        CapturedLog log;
        CPOP3Connection pop3(log.Log());
        pop3.m_dwTimeout = 300ms;
        try {
            pop3.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolPOP3);
            ADD_FAILURE() << "connect succeeded";
        } catch (const CPOP3Exception& failure) {
            EXPECT_EQ(failure.Code(), c.code);
            EXPECT_EQ(failure.Class(), c.expected);
        }
    }

    // Nobody listening: local trouble that may pass, never a refusal.
    CapturedLog log;
    CPOP3Connection pop3(log.Log());
    try {
        pop3.Connect("127.0.0.1", testsupport::ClosedTcpPort(), "anna", "secret", false, false, MailboxProtocolPOP3);
        ADD_FAILURE() << "connected to a closed port";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.ResultCode(), ECONNREFUSED);
        EXPECT_EQ(failure.Class(), ReplyClass::TemporaryFailure);
    }
}

TEST_F(Pop3Scripted, ConnectionDroppedAfterTheGreetingFailsTheConnect)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Close()});
    EXPECT_EQ(ConnectFailure(peer), IDS_POP3_GRACEFUL_DISCONNECT);
}

TEST_F(Pop3Scripted, RefusedPasswordClosesTheConnectionAndClearsTheFlags)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("-ERR [AUTH] wrong\r\n"), ScriptedPeer::Close()});
    EXPECT_EQ(ConnectFailure(peer), IDS_POP3_UNEXPECTED_LOGIN);
    EXPECT_NE(m_pop3.GetLastErrorText().find("Unexpected LOGIN response, Last Response: -ERR [AUTH] wrong"),
              std::string::npos);
    ExpectSecretNowhere(m_log, m_pop3, "secret");
}

TEST_F(Pop3Scripted, PasswordLineIsMaskedAndLineBreaksInCredentialsAreRefused)
{
    ScriptedPeer peer(LoggedIn({ScriptedPeer::Hang()}));
    Connect(peer);
    const std::vector<std::string>& transcript = m_pop3.Transcript();
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "C: PASS ***"), transcript.end());
    m_pop3.FastDisconnect();

    ScriptedPeer injection({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::Hang()});
    EXPECT_THROW(Connect(injection, 10s, false, "anna\r\nDELE 1", "secret"), CPOP3Exception);
    EXPECT_FALSE(m_pop3.m_bPOP3Connected);
}

// RFC 1939 section 7 example. The server quotes the command back: the digest shows nowhere,
// in its reply neither.
TEST_F(Pop3Scripted, ApopSendsTheDigestOfTimestampAndPasswordAndLogsItMasked)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n"),
                       ScriptedPeer::Quote("+OK maildrop has 1 message for ", "\r\n"), ScriptedPeer::Hang()});
    Connect(peer, 10s, true, "mrose", "tanstaaf");
    EXPECT_EQ(m_pop3.GetLastResponse(), "+OK maildrop has 1 message for APOP mrose ***\r\n");
    m_pop3.FastDisconnect();
    EXPECT_EQ(peer.ReceivedLines().at(0), "APOP mrose c4c9334bac560ecc979e58001b3e22fb");
    ExpectSecretNowhere(m_log, m_pop3, "c4c9334bac560ecc979e58001b3e22fb");
}

TEST_F(Pop3Scripted, ApopWithoutTimestampIsRefusedWithoutSendingAnything)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::Hang()});
    m_pop3.m_dwTimeout = 10s;
    EXPECT_THROW(m_pop3.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, true, MailboxProtocolPOP3),
                 CPOP3Exception);
    for (const std::string& line : peer.ReceivedLines())
        EXPECT_EQ(line.find("APOP"), std::string::npos);
}

TEST_F(Pop3Scripted, ReplyCutMidMailIsAnErrorNotAShortMail)
{
    ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\nSubject: x\r\n\r\nhal"),
                                     ScriptedPeer::Close()}));
    Connect(peer);
    EXPECT_EQ(RetrieveFailure(), IDS_POP3_GRACEFUL_DISCONNECT);
    EXPECT_EQ(m_failureClass, kvEmailFramework::ReplyClass::BrokenConnection);
}

TEST_F(Pop3Scripted, ServerThatStallsMidMailRunsIntoTheTimeOut)
{
    ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\nSubject: x\r\n"),
                                     ScriptedPeer::Hang()}));
    Connect(peer, 300ms);
    EXPECT_EQ(RetrieveFailure(), IDS_POP3_RETR_RECEIVE_FAILED);
    EXPECT_EQ(m_failureClass, kvEmailFramework::ReplyClass::BrokenConnection);
    // The rest of the mail may still come, so QUIT (which would apply deletions) is not sent
    // and the caller hears that nothing was deleted.
    try {
        m_pop3.Disconnect(MailboxProtocolPOP3, true);
        ADD_FAILURE() << "disconnect after a cut read reported success";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_QUIT);
    }
    EXPECT_FALSE(m_pop3.m_bPOP3Connected);
    EXPECT_EQ(peer.ReceivedLines().back(), "RETR 1");
}

// Mail data that never ends the download: a line dripped slower than the reply's deadline lets
// through (each byte well within the time-out on a busy machine too), or a flood past the
// ceiling of any mail (made small here). It ends as a failed connection: nothing is taken as a
// mail and QUIT is not sent. A mail's reply (RETR) has the long floor as its grace (lowered
// here to 2 s), the header's (TOP) two time-outs; neither counts the listed size.
TEST_F(Pop3Scripted, MailDataThatNeverEndsFailsTheDownloadAtItsBound)
{
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", "2");
    const std::string mailTooSlow = "reply too slow: less than 4096 bytes a second after a grace of 2 seconds";
    const std::string headerTooSlow = "reply too slow: less than 4096 bytes a second after a grace of 1 seconds";
    // A mail listed huge that comes a byte at a time for some 20 s, then the peer closes: a read
    // that misses its deadline fails its row instead of hanging it.
    constexpr std::uint64_t kTerabyte = 1'000'000'000'000;
    const Step trickledForAWhile = ScriptedPeer::Trickle(std::string(1000, 'x'), 1, 20ms);
    const struct {
        const char* label;
        Step drip;
        std::string fault;
        std::uint64_t listedSize = 100;
        bool header = false;  // TOP 1 0 instead of RETR 1
        std::uint64_t maxMailBytes = 300000;
    } cases[] = {
        {"TrickledMail", ScriptedPeer::Drip("x", 20ms), mailTooSlow},
        {"FloodedMail", ScriptedPeer::Drip(std::string(65536, 'x'), 0ms), "mail larger than 300000 bytes"},
        {"FloodedLines", ScriptedPeer::Drip(std::string(1000, 'x') + "\r\n", 0ms), "mail larger than 300000 bytes"},
        // Fault guarded: a mail listed as 2,000,000,000 bytes and trickled at 3 bytes a second
        // had a deadline of that size at the floor rate (some 5 days); years for a terabyte.
        {"TrickledMailListedHuge", trickledForAWhile, mailTooSlow, 2'000'000'000},
        {"TrickledMailListedPastTheCeiling", trickledForAWhile, mailTooSlow, kTerabyte},
        // Fault guarded: the header fetch announced the whole mail's listed size, so the header
        // of a big mail could trickle for hours (for a terabyte: up to the ceiling, days).
        {"TrickledHeaderOfABigMail", trickledForAWhile, headerTooSlow, kTerabyte, true},
        // A header is collected in memory: bounded by its mail's listed size (1 MiB at least),
        // not by the far larger ceiling of a mail streamed to disk.
        {"FloodedHeader", ScriptedPeer::Drip(std::string(65536, 'x'), 0ms), "header larger than 1048576 bytes", 100,
         true, std::uint64_t{2} << 30},
        {"FloodedHeaderOfABigMail", ScriptedPeer::Drip(std::string(65536, 'x'), 0ms),
         "header larger than 2065536 bytes", 1'000'000, true, std::uint64_t{2} << 30},
        {"FloodedHeaderPastTheMaximum", ScriptedPeer::Drip(std::string(65536, 'x'), 0ms),
         "header larger than 300000 bytes", 1'000'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\nSubject: x\r\n\r\n"), c.drip},
                                        c.listedSize));
        m_pop3.m_maxMailBytes = c.maxMailBytes;
        Connect(peer, 500ms);
        EXPECT_EQ(RetrieveFailure(1, c.header), IDS_POP3_RETR_RECEIVE_FAILED);
        EXPECT_EQ(m_failureClass, kvEmailFramework::ReplyClass::BrokenConnection);
        EXPECT_EQ(m_pop3.GetLastResponse(), c.fault);
        EXPECT_NE(m_log.AllText().find(c.fault), std::string::npos);
        EXPECT_THROW(m_pop3.Disconnect(MailboxProtocolPOP3, true), CPOP3Exception);
        EXPECT_FALSE(m_pop3.m_bPOP3Connected);
        EXPECT_EQ(peer.ReceivedLines().back(), c.header ? "TOP 1 0" : "RETR 1");
    }
}

// Fault guarded: a 200 KB mail listed as 0 bytes was cut at every run ("mail larger than 65536
// bytes") and stayed on the server for good. A listed size bounds nothing; only the ceiling of
// any mail does.
TEST_F(Pop3Scripted, MailListedSmallerThanItIsArrivesWhole)
{
    std::string mail;
    for (int line = 0; mail.size() < 200 * 1024; ++line)
        mail += "Line " + std::to_string(line) + ": " + std::string(70, 'm') + "\r\n";
    for (const std::size_t listed : {std::size_t{0}, std::size_t{100}, mail.size() / 4}) {
        SCOPED_TRACE(listed);
        ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n" + mail + ".\r\n"),
                                         ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n")},
                                        listed));
        Connect(peer);
        CPOP3Buffer received;
        m_pop3.Retrieve(1, received);
        EXPECT_TRUE(received == mail) << received.size() << " of " << mail.size() << " bytes";
        m_pop3.Disconnect(MailboxProtocolPOP3, true);
    }
}

// A mail of 1.5 MiB in lines of 300 KiB with stuffed dots where the pieces meet: every line of
// any length arrives unstuffed, and the sink sees it in pieces.
TEST_F(Pop3Scripted, LongLinesArriveInPiecesUnstuffed)
{
    std::string sent = "+OK\r\n";
    std::string expected;
    for (int line = 0; line < 5; ++line) {
        const std::string text = "." + std::string(300 * 1024, static_cast<char>('a' + line)) + "\r\n";
        sent += "." + text;
        expected += text;
    }
    sent += ".\r\n";
    ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send(sent), ScriptedPeer::ReadLine(),
                                     ScriptedPeer::Send("+OK bye\r\n")},
                                    expected.size()));
    Connect(peer);
    std::string mail;
    int pieces = 0;
    m_pop3.Retrieve(1, [&](std::string_view bytes) {
        mail.append(bytes);
        ++pieces;
    });
    EXPECT_TRUE(mail == expected) << mail.size() << " vs " << expected.size() << " bytes";
    EXPECT_GT(pieces, 5);
    m_pop3.Disconnect(MailboxProtocolPOP3, true);
}

TEST_F(Pop3Scripted, TerminatorSplitAcrossReadsEndsTheMailAtTheRightByte)
{
    ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\nSubject: x\r\n\r\n..a\r\n\r"),
                                     ScriptedPeer::Pause(50ms), ScriptedPeer::Send("\n."), ScriptedPeer::Pause(50ms),
                                     ScriptedPeer::Send("\r"), ScriptedPeer::Pause(50ms), ScriptedPeer::Send("\n"),
                                     ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n")}));
    Connect(peer);
    CPOP3Buffer mail;
    m_pop3.Retrieve(1, mail);
    EXPECT_EQ(mail, "Subject: x\r\n\r\n.a\r\n\r\n");
    m_pop3.Disconnect(MailboxProtocolPOP3, true);
}

TEST_F(Pop3Scripted, NegativeReplyToAMultiLineCommandEndsAtOnce)
{
    ScriptedPeer peer(OneMailListed({ScriptedPeer::ReadLine(), ScriptedPeer::Send("-ERR no such message\r\n"),
                                     ScriptedPeer::Hang()}));
    Connect(peer, 30s);
    EXPECT_EQ(RetrieveFailure(), IDS_POP3_UNEXPECTED_RETR);
    EXPECT_EQ(m_failureClass, kvEmailFramework::ReplyClass::PermanentFailure);
    EXPECT_EQ(m_pop3.GetLastResponse(), "-ERR no such message");
}

TEST_F(Pop3Scripted, ListAndUidlAreReadLineByLineSoExtraBlanksShiftNothing)
{
    ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK 3 600\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("+OK\r\n1  100\r\n2 200 \r\n3\t300\r\n.\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("+OK\r\n1  uid-one\r\n2 uid-two \r\n3 uid-three\r\n.\r\n"),
                                ScriptedPeer::Hang()}));
    Connect(peer);
    EXPECT_EQ(m_pop3.GetMessageSize(1), 100u);
    EXPECT_EQ(m_pop3.GetMessageSize(2), 200u);
    EXPECT_EQ(m_pop3.GetMessageSize(3), 300u);
    EXPECT_EQ(m_pop3.GetMessageUID(1), "uid-one");
    EXPECT_EQ(m_pop3.GetMessageUID(2), "uid-two");
    EXPECT_EQ(m_pop3.GetMessageUID(3), "uid-three");
    m_pop3.FastDisconnect();
}

TEST_F(Pop3Scripted, HugeAnnouncedCountReservesNothingTheReplyDidNotFill)
{
    ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK 2000000000 5\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("+OK\r\n1 5\r\n.\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("+OK\r\n1 uid-one\r\n.\r\n"), ScriptedPeer::Hang()}));
    Connect(peer);
    EXPECT_EQ(m_pop3.GetMessageSize(1), 5u);
    EXPECT_THROW(m_pop3.ListUIDs(), CPOP3Exception);
    m_pop3.FastDisconnect();
}

// A hostile server's numbers: a LIST number far past the lines that arrived fails the list
// with 402 instead of sizing the list by it (16 GB for "2000000000").
TEST_F(Pop3Scripted, ListNumberPastTheLinesThatArrivedIsRefusedNotAllocated)
{
    ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK 2000000000 0\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("+OK\r\n2000000000 5\r\n.\r\n"), ScriptedPeer::Hang()}));
    Connect(peer);
    try {
        m_pop3.List();
        ADD_FAILURE() << "LIST accepted";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_LIST);
    }
    EXPECT_TRUE(m_pop3.m_sizes.size() <= 1u);
    m_pop3.FastDisconnect();
}

// STAT refused is a reply that did not come (398); LIST keeps its whole reply as the last
// response; a reply's inner line ends never reach the log as line breaks.
TEST_F(Pop3Scripted, RefusedStatAndListRepliesGiveTheirErrorsAndLogOneLineEach)
{
    {
        ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("-ERR busy\r\n"), ScriptedPeer::Hang()}));
        Connect(peer);
        int count = 0;
        std::uint64_t size = 0;
        try {
            m_pop3.Stat(count, size);
            ADD_FAILURE() << "STAT accepted";
        } catch (const CPOP3Exception& failure) {
            EXPECT_EQ(failure.Code(), IDS_POP3_STAT_RECEIVE_FAILED);
        }
        m_pop3.FastDisconnect();
    }
    // UIDL with fewer lines than STAT counted: its error carries the whole listing.
    const std::string listing = "+OK\r\n1 forged-line\r\n.\r\n";
    ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK 2 200\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send(listing), ScriptedPeer::Hang()}));
    Connect(peer);
    EXPECT_THROW(m_pop3.ListUIDs(), CPOP3Exception);
    EXPECT_EQ(m_pop3.GetLastResponse(), listing);
    EXPECT_NE(m_log.AllText().find("+OK\\r\\n1 forged-line"), std::string::npos);
    EXPECT_EQ(m_log.AllText().find("\n1 forged-line"), std::string::npos);
    m_pop3.FastDisconnect();
}

TEST_F(Pop3Scripted, UidlWithAMissingOrMalformedLineIsRefused)
{
    for (const char* body : {"+OK\r\n1 uid-one\r\n.\r\n", "+OK\r\n1 uid-one\r\n2\r\n.\r\n",
                             "+OK\r\n1 uid one\r\n2 uid-two\r\n.\r\n"}) {
        SCOPED_TRACE(body);
        ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK 2 600\r\n"), ScriptedPeer::ReadLine(),
                                    ScriptedPeer::Send(body), ScriptedPeer::Hang()}));
        Connect(peer);
        try {
            m_pop3.ListUIDs();
            ADD_FAILURE() << "UIDL accepted";
        } catch (const CPOP3Exception& failure) {
            EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_UIDL);
        }
        m_pop3.FastDisconnect();
    }
}

TEST_F(Pop3Scripted, RefusedQuitIsReportedAfterTheConnectionIsClosed)
{
    ScriptedPeer peer(LoggedIn({ScriptedPeer::ReadLine(), ScriptedPeer::Send("-ERR cannot delete\r\n"), ScriptedPeer::Hang()}));
    Connect(peer);
    try {
        m_pop3.Disconnect(MailboxProtocolPOP3, true);
        FAIL() << "refused QUIT reported as success";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_QUIT);
    }
    EXPECT_FALSE(m_pop3.m_bPOP3Connected);
}
