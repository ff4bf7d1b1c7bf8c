#include "smtp/CSMTPConnection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testsupport/CapturedLog.h"
#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "net/CSMTPException.h"
#include "mime/CSMTPMessage.h"
#include "smtp/SmtpServerTest.h"
#include "peers/DnsResponder.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "util/CMD5.h"
#include "util/CUtility.h"

using namespace std::chrono_literals;
using testsupport::RecordedMail;
using testsupport::ScriptedPeer;
using testsupport::SmtpSink;
using testsupport::SmtpSinkOptions;

namespace {

const char* const kUser = "anna";
const char* const kPassword = "S3cret-Pa55";

SmtpSinkOptions WithAuth(bool tls = false)
{
    SmtpSinkOptions options;
    options.user = kUser;
    options.password = kPassword;
    options.authRequired = true;
    options.implicitTls = tls;
    return options;
}

// Rendering in the test and sending must see the same Date line.
const platform::FixedClock kClock(platform::MakeLocalTime(2025, 3, 4, 9, 5, 1));

CSMTPMessage TestMessage(const std::string& subject = "Hello")
{
    CSMTPMessage message(kClock);
    message.m_From = CSMTPAddress("Sorvane Administrator", "admin@example.test");
    message.AddRecipient(CSMTPAddress("anna@example.test"));
    message.m_sSubject = subject;
    message.SetTextBody("First line\n.\n.x\nlast line");
    return message;
}

std::string Rendered(const CSMTPMessage& message)
{
    std::string content = message.GetHeader() + "\r\n";
    message.WriteBody([&content](std::string_view piece) { content += piece; });
    return content;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A server that greets, offers the AUTH `mechanisms` in its answer to EHLO, plays `exchange`
// after the client's AUTH command, and then answers QUIT.
std::vector<ScriptedPeer::Step> AuthExchangeScript(const std::string& mechanisms,
                                                   const std::vector<ScriptedPeer::Step>& exchange)
{
    std::vector<ScriptedPeer::Step> script = {ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(),
                                              ScriptedPeer::Send("250-peer.test\r\n250 AUTH " + mechanisms + "\r\n"),
                                              ScriptedPeer::ReadLine()};
    script.insert(script.end(), exchange.begin(), exchange.end());
    script.insert(script.end(), {ScriptedPeer::ReadLine(), ScriptedPeer::Send("221 bye\r\n"), ScriptedPeer::Hang()});
    return script;
}

class SmtpSessionTest : public ::testing::Test {
protected:
    CapturedLog m_logs;
    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};

    std::unique_ptr<CSMTPConnection> NewConnection()
    {
        auto connection = std::make_unique<CSMTPConnection>(m_logs.Log(), "sorvane-test", "example.test");
        connection->m_dwTimeout = 20s;
        return connection;
    }
};

}  // namespace

TEST_F(SmtpSessionTest, ComposedMailArrivesByteExactWithEveryAuthenticationMethod)
{
    struct Case {
        const char* label;
        int method;
        bool tls;
    };
    const Case cases[] = {
        {"PLAIN", SmtpAuthPlain, false},       {"LOGIN", SmtpAuthLogin, false}, {"CRAM-MD5", SmtpAuthCramMd5, false},
        {"NTLM", SmtpAuthNtlm, false},         {"auto", SmtpAuthAuto, false},   {"PLAIN over TLS", SmtpAuthPlain, true},
        {"CRAM-MD5 over TLS", SmtpAuthCramMd5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SmtpSink sink(WithAuth(c.tls));
        const CSMTPMessage message = TestMessage(c.label);
        auto connection = NewConnection();
        ASSERT_TRUE(connection->Connect("localhost", c.method, kUser, kPassword, sink.Port(), c.tls))
            << connection->GetLastCommandResponse() << sink.LogText();
        ASSERT_TRUE(connection->SendMessage(message)) << connection->GetLastCommandResponse();
        EXPECT_EQ(connection->GetLastCommandResponse().rfind("250 ", 0), 0u);
        connection->Disconnect();
        const auto mails = sink.Mails();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].authUser, kUser);
        EXPECT_EQ(mails[0].mailFrom, "admin@example.test");
        EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"anna@example.test"});
        // The wire adds the line end the last body line lacks before the end marker.
        EXPECT_EQ(mails[0].content, Rendered(message) + "\r\n");
        EXPECT_NE(mails[0].content.find("\r\n.\r\n.x\r\nlast line"), std::string::npos);
        ExpectSecretNowhere(m_logs, *connection, kPassword);
        ExpectSecretNowhere(m_logs, *connection, CUtility::Base64Encode(kPassword, CUtility::Base64NoLineBreaks).bytes);
    }
    EXPECT_EQ(m_logs.AllText().find(kPassword), std::string::npos);
    EXPECT_NE(m_logs.AllText().find("***"), std::string::npos);
}

TEST_F(SmtpSessionTest, NoAuthenticationSendsHeloNeverEhlo)
{
    SmtpSink sink;
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", sink.Port(), false));
    EXPECT_EQ(connection->Transcript().at(1), "HELO sorvane-test.example.test");
    EXPECT_TRUE(connection->SendMessage(TestMessage()));
    connection->Disconnect();
    EXPECT_EQ(sink.Mails().size(), 1u);
}

// A session that asks for the extensions greets with EHLO without logging in, and knows the
// size limit of a real server.
TEST_F(SmtpSessionTest, ExtendedHelloWithoutAuthenticationLearnsTheSizeLimit)
{
    testsupport::SmtpSinkOptions options;
    options.dataSizeLimit = 123456;
    SmtpSink sink(options);
    auto connection = NewConnection();
    connection->m_bExtendedHello = true;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", sink.Port(), false));
    EXPECT_EQ(connection->Transcript().at(1), "EHLO sorvane-test.example.test");
    EXPECT_EQ(connection->AnnouncedSizeLimit(), std::optional<std::uint64_t>(123456));
    EXPECT_TRUE(connection->SendMessage(TestMessage()));
    connection->Disconnect();
    EXPECT_EQ(sink.Mails().size(), 1u);
}

struct SizeLimitCase {
    const char* label;
    std::string ehloReply;
    std::optional<std::uint64_t> limit;
    bool heloAfter;  // the server refuses EHLO and gets HELO
};

class SizeLimitOfEhlo : public SmtpSessionTest, public ::testing::WithParamInterface<SizeLimitCase> {};

TEST_P(SizeLimitOfEhlo, IsWhatTheReplyAnnounces)
{
    const SizeLimitCase& c = GetParam();
    std::vector<ScriptedPeer::Step> script = {ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(),
                                              ScriptedPeer::Send(c.ehloReply)};
    if (c.heloAfter)
        script.insert(script.end(), {ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 peer.test\r\n")});
    script.push_back(ScriptedPeer::Hang());
    ScriptedPeer peer(script);
    auto connection = NewConnection();
    connection->m_bExtendedHello = true;
    connection->m_bAwaitQuitReply = false;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false))
        << connection->GetLastCommandResponse();
    EXPECT_EQ(connection->AnnouncedSizeLimit(), c.limit);
    const std::vector<std::string>& transcript = connection->Transcript();
    EXPECT_EQ(std::any_of(transcript.begin(), transcript.end(),
                          [](const std::string& line) { return line.starts_with("HELO "); }),
              c.heloAfter)
        << Joined(transcript);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SizeLimitOfEhlo,
    ::testing::Values(SizeLimitCase{"Limit", "250-peer.test\r\n250 SIZE 1000\r\n", 1000, false},
                      SizeLimitCase{"LowerCaseAmongOthers", "250-peer.test\r\n250-size 52428800\r\n250 HELP\r\n",
                                    52428800, false},
                      // RFC 1870: no number, or 0, is no fixed limit.
                      SizeLimitCase{"WithoutNumber", "250-peer.test\r\n250 SIZE\r\n", std::nullopt, false},
                      SizeLimitCase{"Zero", "250-peer.test\r\n250 SIZE 0\r\n", std::nullopt, false},
                      SizeLimitCase{"NotAnnounced", "250-peer.test\r\n250-SIZEX 5\r\n250 8BITMIME\r\n",
                                    std::nullopt, false},
                      SizeLimitCase{"EhloRefusedHeloTaken", "502 5.5.1 EHLO not implemented\r\n", std::nullopt, true}),
    testsupport::ByLabel());

TEST_F(SmtpSessionTest, WrongPasswordAndUnsetMethodFailTheConnect)
{
    SmtpSink sink(WithAuth());
    for (const int method : {int(SmtpAuthPlain), int(SmtpAuthLogin), int(SmtpAuthCramMd5), int(SmtpAuthNtlm), int(SmtpAuthNotSet), 9}) {
        auto connection = NewConnection();
        EXPECT_FALSE(connection->Connect("localhost", method, kUser, "wrong", sink.Port(), false)) << method;
        EXPECT_FALSE(connection->m_bConnected);
        // A refused password (535) and a method that cannot be used alike: retrying cannot help.
        EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::PermanentFailure) << method;
    }
    auto connection = NewConnection();
    EXPECT_FALSE(connection->Connect("localhost", SmtpAuthNtlm, "", "", sink.Port(), false));
    EXPECT_NE(m_logs.AllText().find("AUTH NTLM needs a user name"), std::string::npos);
}

TEST_F(SmtpSessionTest, OneRefusedRecipientAmongThreeStillSendsTheMailToTheOthers)
{
    SmtpSink sink;
    CSMTPMessage message = TestMessage();
    message.AddRecipient(CSMTPAddress("refuse-me@example.test"));
    message.m_BCC.push_back(CSMTPAddress("bcc@example.test"));
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    EXPECT_TRUE(connection->SendMessage(message));
    connection->Disconnect();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, (std::vector<std::string>{"anna@example.test", "bcc@example.test"}));
    EXPECT_EQ(mails[0].content.find("bcc@example.test"), std::string::npos);
}

TEST_F(SmtpSessionTest, AllRecipientsRefusedSendsNoData)
{
    SmtpSink sink;
    CSMTPMessage message = TestMessage();
    message.m_To = {CSMTPAddress("refuse1@example.test"), CSMTPAddress("refuse2@example.test")};
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    EXPECT_FALSE(connection->SendMessage(message));
    EXPECT_TRUE(connection->m_bConnected);
    EXPECT_EQ(Joined(connection->Transcript()).find("DATA"), std::string::npos);
    connection->Disconnect();
    EXPECT_TRUE(sink.Mails().empty());
}

TEST_F(SmtpSessionTest, RefusalAtTheEndOfDataIsAFailure)
{
    using kvEmailFramework::ReplyClass;
    const std::pair<const char*, ReplyClass> cases[] = {
        {"451 4.3.0 try again later", ReplyClass::TemporaryFailure},
        {"554 5.6.0 message refused", ReplyClass::PermanentFailure},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        SmtpSinkOptions options;
        options.dataReply = reply;
        SmtpSink sink(options);
        auto connection = NewConnection();
        ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
        EXPECT_FALSE(connection->SendMessage(TestMessage()));
        EXPECT_EQ(connection->GetLastCommandResponse(), std::string(reply) + "\r\n");
        EXPECT_EQ(connection->GetLastReplyCode(), std::atoi(reply));
        EXPECT_EQ(connection->GetLastReplyClass(), expected);
        connection->Disconnect();
    }
}

// RFC 5321 4.5.3.2.6: after the end of data a server may take long (it scans the mail) and may
// say so with "250-" lines; each wait for its reply lasts up to the long floor (lowered here to
// 20 s), however short the time-out.
// Fault guarded: such a reply was cut at two time-outs, and the next run sent the mail again.
TEST_F(SmtpSessionTest, ReplyToTheEndOfDataMayBeLongInComing)
{
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", "20");
    SmtpSinkOptions options;
    options.scanningLines = 2;
    options.scanningEverySeconds = 2;
    SmtpSink sink(options);
    auto connection = NewConnection();
    connection->m_dwTimeout = 1s;
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    EXPECT_TRUE(connection->SendMessage(TestMessage()));
    EXPECT_EQ(connection->GetLastCommandResponse().rfind("250-scanning\r\n250-scanning\r\n250 ", 0), 0u)
        << connection->GetLastCommandResponse();
    EXPECT_EQ(connection->BreakKind(), SmtpBreak::None);
    connection->Disconnect();
    EXPECT_EQ(sink.Mails().size(), 1u);
}

namespace {

struct SessionEndCase {
    const char* label;
    std::string dataReply;  // the sink's answer to the end of data
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds sessionLimit;
    std::string reason;  // BreakReason() afterwards; empty: the session did not break
    bool unanswered;     // EndOfDataUnanswered()
};

class SmtpSessionEnd : public SmtpSessionTest, public ::testing::WithParamInterface<SessionEndCase> {};

}  // namespace

// A session given an end of its own (the console's test mail and support report, which hold
// the admin) waits for the reply to the end of data as for any reply, never past that end, and
// a reply that does not come leaves the mail unanswered: the server may have taken it. A
// refusal there is an answer.
// Fault guarded: a server silent after the data held the console for the 10 minutes a
// delivery grants that reply.
TEST_P(SmtpSessionEnd, EndOfDataWaitsNoLongerThanAnyReplyAndNeverPastTheEnd)
{
    const SessionEndCase& c = GetParam();
    SmtpSinkOptions options;
    options.dataReply = c.dataReply;
    SmtpSink sink(options);
    auto connection = NewConnection();
    connection->m_dwTimeout = c.timeout;
    connection->m_sessionEnd = std::chrono::steady_clock::now() + c.sessionLimit;
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    EXPECT_FALSE(connection->SendMessage(TestMessage()));
    EXPECT_EQ(connection->BreakReason(), c.reason);
    EXPECT_EQ(connection->EndOfDataUnanswered(), c.unanswered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmtpSessionEnd,
    ::testing::Values(SessionEndCase{"SessionEndsFirst", "stall", 60s, 8s,
                                     "no reply to the end of data before the session's time ran out", true},
                      SessionEndCase{"TimeOutFirst", "stall", 5s, 60s, "no reply to the end of data within 5 s", true},
                      SessionEndCase{"ConnectionClosed", "drop", 20s, 60s, "connection closed", true},
                      SessionEndCase{"Refused", "554 5.7.1 not today", 20s, 60s, "", false}),
    testsupport::ByLabel());

namespace {

// Greeting, HELO, MAIL FROM, RCPT TO and DATA accepted, then silence.
std::vector<ScriptedPeer::Step> SilentAfter(int acceptedSteps)
{
    const char* replies[] = {"250 hello\r\n", "250 sender ok\r\n", "250 recipient ok\r\n", "354 go on\r\n"};
    std::vector<ScriptedPeer::Step> script{ScriptedPeer::Send("220 ready\r\n")};
    for (int step = 0; step < acceptedSteps; ++step) {
        script.push_back(ScriptedPeer::ReadLine());
        script.push_back(ScriptedPeer::Send(replies[step]));
    }
    script.push_back(ScriptedPeer::Hang());
    return script;
}

struct SilenceCase {
    const char* label;
    int acceptedSteps;
    std::string reason;
    SmtpBreak kind;
};

class SmtpSilence : public SmtpSessionTest, public ::testing::WithParamInterface<SilenceCase> {};

}  // namespace

// A reply that does not come in time breaks the session at once: no QUIT, which would only
// cost the server's silence a second time (or be taken for the late reply), and the break
// names the wait ("no reply within 0.5 s"; at the end of data the long floor, lowered to 1 s).
// The connection closes there, before the caller reports the failure or opens another session.
// Fault guarded: a server that stalled within a mail cost it two time-outs, the reply's and
// QUIT's; and the connection stayed open until the caller's Disconnect, after its warning mail
// had opened (and waited out) another session with the same server.
TEST_P(SmtpSilence, BreaksAndClosesTheSessionWithoutQuit)
{
    const SilenceCase& c = GetParam();
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", "1");
    ScriptedPeer peer(SilentAfter(c.acceptedSteps));
    auto connection = NewConnection();
    connection->m_dwTimeout = 500ms;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    EXPECT_FALSE(connection->SendMessage(TestMessage()));
    EXPECT_FALSE(connection->m_bConnected);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return peer.ClientClosed(); })) << "the server never saw the close";
    EXPECT_EQ(connection->BreakReason(), c.reason);
    EXPECT_EQ(connection->BreakKind(), c.kind);
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::BrokenConnection);
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_FALSE(connection->m_bConnected);
    const std::vector<std::string> lines = peer.ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "QUIT"), 0) << Joined(lines);
    EXPECT_EQ(connection->Transcript().back(), "(" + c.reason + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmtpSilence,
    ::testing::Values(SilenceCase{"AtMailFrom", 1, "no reply within 0.5 s", SmtpBreak::ReplyTimedOut},
                      SilenceCase{"AtTheDataCommand", 3, "no reply within 0.5 s", SmtpBreak::ReplyTimedOut},
                      SilenceCase{"AtTheEndOfData", 4, "no reply to the end of data within 1 s",
                                  SmtpBreak::DataReplyTimedOut}),
    testsupport::ByLabel());

// Fault guarded: a server that stopped reading the mail's content cost the mail two time-outs,
// the send's and the QUIT's sent after it, and its break counted as no time-out, so the run
// never stopped the server. Now the session ends at once and the break counts as one.
TEST_F(SmtpSessionTest, ServerThatStopsReadingTheContentBreaksTheSessionWithoutQuit)
{
    std::vector<ScriptedPeer::Step> script = SilentAfter(4);
    script.back() = ScriptedPeer::Pause(std::chrono::minutes(10));  // reads nothing more
    ScriptedPeer peer(script);
    CSMTPMessage message = TestMessage();
    std::string body;
    while (body.size() < 32 * 1024 * 1024)  // past what the socket buffers of both ends hold
        body += std::string(76, 'x') + "\n";
    message.SetTextBody(body);
    auto connection = NewConnection();
    connection->m_dwTimeout = 500ms;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    try {
        connection->SendMessage(message);
        ADD_FAILURE() << "the send ended";
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::BrokenConnection);
    }
    EXPECT_EQ(connection->BreakKind(), SmtpBreak::SendTimedOut) << connection->BreakReason();
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_FALSE(connection->m_bConnected);
    EXPECT_EQ(Joined(connection->Transcript()).find("QUIT"), std::string::npos) << Joined(connection->Transcript());
}

TEST_F(SmtpSessionTest, ConnectionDroppedInDataIsReportedNeverSuccess)
{
    SmtpSinkOptions options;
    options.dropAfterDataLines = 3;
    SmtpSink sink(options);
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    CSMTPMessage message = TestMessage();
    std::string longText;
    for (int i = 0; i < 2000; ++i)
        longText += "line " + std::to_string(i) + "\n";
    message.SetTextBody(longText);
    bool sent = true;
    try {
        sent = connection->SendMessage(message);
    } catch (const CSMTPException& failure) {
        sent = false;
        EXPECT_EQ(failure.Facility(), kSMTPFacilitySystem);
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::BrokenConnection);
    }
    EXPECT_FALSE(sent);
    EXPECT_THROW(connection->Disconnect(), CSMTPException);
    EXPECT_FALSE(connection->m_bConnected);
    EXPECT_TRUE(sink.Mails().empty());
}

TEST_F(SmtpSessionTest, StoredMailFileIsDotStuffedWithCrLfOnTheWire)
{
    // A stored file as received: un-stuffed, with mixed line ends and no final line end.
    const std::string stored = "From: a@example.test\nSubject: dots\r\n\r\n.\n.x\r\n..\rmiddle\nend";
    struct Case {
        const char* label;
        int method;
        bool tls;
    };
    const Case cases[] = {
        {"no AUTH", SmtpAuthNone, false},      {"PLAIN over TLS", SmtpAuthPlain, true},
        {"LOGIN over TLS", SmtpAuthLogin, true}, {"CRAM-MD5", SmtpAuthCramMd5, false},
        {"NTLM over TLS", SmtpAuthNtlm, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SmtpSink sink(c.method == SmtpAuthNone ? SmtpSinkOptions{} : WithAuth(c.tls));
        auto connection = NewConnection();
        ASSERT_TRUE(connection->Connect("localhost", c.method, kUser, kPassword, sink.Port(), c.tls))
            << connection->GetLastCommandResponse();
        connection->SendData(connection->BuildMailFromCommand("a@example.test"));
        ASSERT_TRUE(connection->CheckResponse(250));
        ASSERT_TRUE(connection->SendRCPTForRecipient(CSMTPAddress("b@example.test")));
        connection->SendData("DATA\r\n");
        ASSERT_TRUE(connection->CheckResponse(354));
        for (std::size_t at = 0; at < stored.size(); at += 5)  // chunks cut through line ends
            connection->SendData(std::string_view(stored).substr(at, 5), true);
        connection->SendEndOfData();
        ASSERT_TRUE(connection->CheckResponse(250));
        connection->Disconnect();
        const auto mails = sink.Mails();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].authUser, c.method == SmtpAuthNone ? "" : kUser);
        EXPECT_EQ(mails[0].wire,
                  "From: a@example.test\r\nSubject: dots\r\n\r\n..\r\n..x\r\n...\r\nmiddle\r\nend\r\n.\r\n");
        EXPECT_EQ(mails[0].content, "From: a@example.test\r\nSubject: dots\r\n\r\n.\r\n.x\r\n..\r\nmiddle\r\nend\r\n");
    }
}

TEST_F(SmtpSessionTest, HeaderInjectionThroughAnAddressIsRefusedBeforeMailFrom)
{
    SmtpSink sink;
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    CSMTPMessage badSender = TestMessage();
    badSender.m_From.m_sEmailAddress = "admin@example.test>\r\nRCPT TO:<victim@example.test";
    EXPECT_FALSE(connection->SendMessage(badSender));
    CSMTPMessage badRecipient = TestMessage();
    badRecipient.AddRecipient(CSMTPAddress("", "x@example.test\r\nBcc: victim@example.test"));
    EXPECT_FALSE(connection->SendMessage(badRecipient));
    EXPECT_EQ(Joined(connection->Transcript()).find("MAIL FROM"), std::string::npos);
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::PermanentFailure);
    EXPECT_EQ(connection->BuildMailFromCommand("a@x.test\r\nRSET"), "");
    EXPECT_FALSE(connection->SendRCPTForRecipient(CSMTPAddress("", "<b@x.test>")));
    connection->Disconnect();
    EXPECT_TRUE(sink.Mails().empty());
}

TEST_F(SmtpSessionTest, TlsWithAnUntrustedCertificateRaisesTheHandshakeError)
{
    SmtpSink sink(WithAuth(true));
    testsupport::TrustScope otherTrust(testsupport::TestCertificateAuthority::Shared().SelfSigned().certificate);
    auto connection = NewConnection();
    try {
        connection->Connect("localhost", SmtpAuthPlain, kUser, kPassword, sink.Port(), true);
        FAIL() << "handshake with an untrusted certificate succeeded";
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.Code(), IDS_SMTP_SSL_CONNECT_FAILED);
        EXPECT_EQ(failure.GetErrorMessage().rfind("Failed to connect via SSL: Details:", 0), 0u);
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::TemporaryFailure);
    }
    EXPECT_FALSE(connection->m_bConnected);

    // The server's own fingerprint, pinned, is accepted in place of the trust store.
    auto pinned = NewConnection();
    pinned->m_strPinnedFingerprint = testsupport::TestCertificateAuthority::Shared().Localhost().sha256;
    EXPECT_TRUE(pinned->Connect("localhost", SmtpAuthPlain, kUser, kPassword, sink.Port(), true));
    pinned->Disconnect();
}

TEST_F(SmtpSessionTest, RefusedConnectionFailsWithALogLine)
{
    const int port = testsupport::ClosedTcpPort();
    auto connection = NewConnection();
    EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", port, false));
    EXPECT_NE(m_logs.AllText().find("Failed to create client socket"), std::string::npos);
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::TemporaryFailure);
}

// Replies real servers never send, from a scripted peer.
TEST_F(SmtpSessionTest, ReplySplitAcrossWritesAndBareCodesAreWholeReplies)
{
    ScriptedPeer peer({ScriptedPeer::Send("220-welcome\r\n"), ScriptedPeer::Pause(50ms),
                       ScriptedPeer::Send("220"), ScriptedPeer::Pause(50ms), ScriptedPeer::Send(" ready\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("250-peer.test\r\n250-SIZE 1000\r\n"),
                       ScriptedPeer::Pause(50ms), ScriptedPeer::Send("250 auth login plain\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("334 VXNlcm5hbWU6\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("334 UGFzc3dvcmQ6\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("235\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("221\r\n"),
                       ScriptedPeer::Hang()});
    auto connection = NewConnection();
    // The AUTH keyword stands on the last EHLO line, in lower case.
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthAuto, kUser, kPassword, peer.Port(), false))
        << connection->GetLastCommandResponse();
    EXPECT_EQ(connection->GetLastReplyCode(), 235);
    connection->Disconnect();
    const auto lines = peer.ReceivedLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "AUTH LOGIN");
}

TEST_F(SmtpSessionTest, GreetingThatNeverEndsItsLineFailsTheConnectionAtItsBound)
{
    const std::pair<ScriptedPeer::Step, std::string> cases[] = {
        // Each byte comes well within the time-out, on a busy machine too.
        {ScriptedPeer::Drip("2", 20ms), "reply too slow: less than 4096 bytes a second after a grace of 1 seconds"},
        {ScriptedPeer::Drip(std::string(65536, '2'), 0ms), "reply line longer than 1048576 bytes"},
    };
    for (const auto& [drip, fault] : cases) {
        SCOPED_TRACE(fault);
        ScriptedPeer peer({drip});
        auto connection = NewConnection();
        connection->m_dwTimeout = 500ms;
        EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
        EXPECT_EQ(connection->GetLastCommandResponse(), fault);
        EXPECT_NE(m_logs.AllText().find(fault), std::string::npos);
    }
}

// Fault guarded: a reply trickled without end (a "250-" line 50 ms apart, each well within the
// time-out) held the session for as long as the server went on. It is cut at its deadline and
// the session ends as a broken one: no further command goes out, as its answer could not be
// told from the rest of the cut reply, and Disconnect waits for no answer to a QUIT.
TEST_F(SmtpSessionTest, ReplyTrickledPastItsDeadlineEndsTheSession)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Drip("250-still thinking\r\n", 50ms)});
    auto connection = NewConnection();
    connection->m_dwTimeout = 500ms;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    connection->SendData("MAIL FROM:<anna@example.test>\r\n");
    EXPECT_FALSE(connection->CheckResponse(250));
    const std::string fault = "reply too slow: less than 4096 bytes a second after a grace of 1 seconds";
    EXPECT_EQ(connection->GetLastCommandResponse(), fault);
    EXPECT_EQ(connection->BreakReason(), fault);
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::BrokenConnection);
    EXPECT_FALSE(connection->m_bConnected) << "closed at the cut";
    try {
        connection->SendData("RCPT TO:<ben@example.test>\r\n");
        ADD_FAILURE() << "a command went out after the cut reply";
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::BrokenConnection);
    }
    // A QUIT would read the trickle as its answer until that too was cut, and then throw.
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_FALSE(connection->m_bConnected);
}

TEST_F(SmtpSessionTest, UnparsableReplyIsAFailureNotThePreviousCode)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("garbage\r\n"), ScriptedPeer::Hang()});
    auto connection = NewConnection();
    connection->m_dwTimeout = 2s;  // the peer never answers the QUIT at the end
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    connection->SendData("NOOP\r\n");
    EXPECT_FALSE(connection->CheckResponse(250));
    EXPECT_EQ(connection->GetLastReplyCode(), 0);
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::BrokenConnection);
    EXPECT_EQ(connection->GetLastCommandResponse(), "garbage\r\n");
}

TEST_F(SmtpSessionTest, QuitAnsweredWith500ClosesAndThenRaises582)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("500 what?\r\n"), ScriptedPeer::Hang()});
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    try {
        connection->Disconnect();
        FAIL() << "QUIT answered with 500 was taken as success";
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.ResultCode(), MakeSMTPResultCode(kSMTPFacilityString, IDS_SMTP_UNEXPECTED_QUIT));
        EXPECT_EQ(failure.Response(), "500 what?\r\n");
        EXPECT_EQ(failure.GetErrorMessage(), "");
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::PermanentFailure);
    }
    EXPECT_FALSE(connection->m_bConnected);
}

namespace {

struct QuitAnswerCase {
    const char* label;
    std::vector<ScriptedPeer::Step> answer;  // what the server does after QUIT
    std::string unanswered;                  // UnansweredQuit() after Disconnect
    std::string thrown;                      // the 582's text; empty: Disconnect throws nothing
};

class QuitAnswer : public SmtpSessionTest, public ::testing::WithParamInterface<QuitAnswerCase> {};

const std::string kTrickledTooSlow = "reply too slow: less than 4096 bytes a second after a grace of 1 seconds";

}  // namespace

// Only a QUIT whose answer did not come in time (nothing, or a reply still trickling in when its
// deadline passed) is an unanswered one, for a run to stop waiting on that server; a close or a
// reply other than 221 is an answer. Each that is not 221 raises 582 with the reply, else why
// none came.
TEST_P(QuitAnswer, IsUnansweredOnlyWhenItDidNotComeInTime)
{
    const QuitAnswerCase& c = GetParam();
    std::vector<ScriptedPeer::Step> script{ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(),
                                           ScriptedPeer::Send("250 ok\r\n"), ScriptedPeer::ReadLine()};
    script.insert(script.end(), c.answer.begin(), c.answer.end());
    ScriptedPeer peer(script);
    auto connection = NewConnection();
    connection->m_dwTimeout = 500ms;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    std::string thrown;
    try {
        connection->Disconnect();
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.ResultCode(), MakeSMTPResultCode(kSMTPFacilityString, IDS_SMTP_UNEXPECTED_QUIT));
        thrown = failure.Response();
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(connection->UnansweredQuit(), c.unanswered);
    EXPECT_EQ(peer.ReceivedLines().back(), "QUIT");
    EXPECT_EQ(connection->BreakKind(), SmtpBreak::None) << "QUIT's outcome is no break of the session";
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuitAnswer,
    ::testing::Values(
        QuitAnswerCase{"Silent", {ScriptedPeer::Hang()}, "no reply within 0.5 s", "no reply within 0.5 s"},
        QuitAnswerCase{"Trickled", {ScriptedPeer::Drip("221-still closing\r\n", 50ms)}, kTrickledTooSlow,
                       kTrickledTooSlow},
        QuitAnswerCase{"Refused", {ScriptedPeer::Send("500 what?\r\n"), ScriptedPeer::Hang()}, "", "500 what?\r\n"},
        QuitAnswerCase{"Closed", {ScriptedPeer::Close()}, "", "connection closed"},
        QuitAnswerCase{"Answered", {ScriptedPeer::Send("221 bye\r\n"), ScriptedPeer::Hang()}, "", ""}),
    testsupport::ByLabel());

// A session with a server known to leave QUIT unanswered sends QUIT and closes without waiting:
// a wait would end in the 20 s time-out and a 582.
TEST_F(SmtpSessionTest, QuitNotAwaitedIsSentAndClosesAtOnce)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"),
                       ScriptedPeer::Hang()});
    auto connection = NewConnection();
    connection->m_bAwaitQuitReply = false;
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_FALSE(connection->m_bConnected);
    EXPECT_EQ(connection->UnansweredQuit(), "");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return peer.ClientClosed(); }));
    EXPECT_EQ(peer.ReceivedLines().back(), "QUIT");
}

TEST_F(SmtpSessionTest, GreetingRefusedWith421IsATemporaryFailureAndSendsNoQuit)
{
    ScriptedPeer peer({ScriptedPeer::Send("421 4.3.2 too busy\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Close()});
    auto connection = NewConnection();
    EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::TemporaryFailure);
    EXPECT_FALSE(connection->m_bConnected);
    EXPECT_EQ(connection->Transcript(), std::vector<std::string>{"421 4.3.2 too busy"});
}

// The server closes the channel after a 421 to any step (RFC 5321 3.8); the session ends there.
// Fault guarded: after a 421 to a mail's end of data, QUIT went to the closed connection and its
// failure was logged as an empty "QUIT not accepted:".
TEST_F(SmtpSessionTest, A421AfterTheGreetingEndsTheSessionWithoutQuit)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("421 4.7.0 closing\r\n"), ScriptedPeer::Hang()});
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    connection->SendData("MAIL FROM:<a@example.test>\r\n");
    EXPECT_FALSE(connection->CheckResponse(250));
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::TemporaryFailure);
    EXPECT_FALSE(connection->m_bConnected);
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_EQ(connection->Transcript().back(), "421 4.7.0 closing");
    EXPECT_EQ(connection->GetLastCommandResponse(), "421 4.7.0 closing\r\n");
}

TEST_F(SmtpSessionTest, SilentServerTimesOut)
{
    ScriptedPeer peer({ScriptedPeer::Hang()});
    auto connection = NewConnection();
    connection->m_dwTimeout = 1s;
    EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    EXPECT_FALSE(connection->m_bConnected);
}

TEST_F(SmtpSessionTest, NtlmChallengeThatIsNotA334RaisesAndFailsTheConnect)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("250 AUTH NTLM\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("504 no ntlm today\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("221 bye\r\n"), ScriptedPeer::Hang()});
    auto connection = NewConnection();
    EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthNtlm, kUser, kPassword, peer.Port(), false));
    EXPECT_NE(m_logs.AllText().find("Unexpected AUTH NTLM response, Last Response: 504 no ntlm today"),
              std::string::npos);
    // The 504 decides, not the 221 of the QUIT that followed.
    EXPECT_EQ(connection->GetLastReplyClass(), kvEmailFramework::ReplyClass::PermanentFailure);
    EXPECT_EQ(peer.ReceivedLines().back(), "QUIT");
}

TEST_F(SmtpSessionTest, LongCommandsAreLoggedByLengthOnly)
{
    SmtpSink sink;
    auto connection = NewConnection();
    ASSERT_TRUE(connection->Connect("localhost", SmtpAuthNone, "", "", sink.Port(), false));
    connection->SendData("NOOP " + std::string(37, 'a') + "\r\n");  // 44 bytes
    EXPECT_TRUE(connection->CheckResponse(250));
    connection->SendData("NOOP " + std::string(38, 'b') + "\r\n");  // 45 bytes
    EXPECT_TRUE(connection->CheckResponse(250));
    connection->Disconnect();
    const std::string log = m_logs.AllText();
    EXPECT_NE(log.find("SMTP command send NOOP " + std::string(37, 'a') + " : len 44"), std::string::npos);
    EXPECT_EQ(log.find(std::string(38, 'b')), std::string::npos);
    EXPECT_NE(log.find("Smtp DATA send len 45"), std::string::npos);
}

TEST_F(SmtpSessionTest, LookupMxReturnsHostsByPreference)
{
    testsupport::DnsResponder dns(
        R"({"mx": {"example.test": [[20, "backup.example.test"], [5, "first.example.test"], [10, "mx.example.test"]]},
            "a": {"aonly.test": "192.0.2.1"}, "nxdomain": ["missing.test"]})");
    auto connection = NewConnection();
    connection->m_dnsServer = platform::NameServer{"127.0.0.1", dns.Port()};
    connection->m_dwTimeout = testsupport::kGenerousWait;
    std::vector<std::string> hosts{"stale"};
    std::vector<unsigned short> preferences;
    ASSERT_TRUE(connection->LookupMX("example.test", hosts, preferences));
    EXPECT_EQ(hosts, (std::vector<std::string>{"first.example.test", "mx.example.test", "backup.example.test"}));
    EXPECT_EQ(preferences, (std::vector<unsigned short>{5, 10, 20}));
    // A domain that exists without an MX record (an A record only, or nothing) names no
    // exchanger: false, as for a domain that does not exist.
    for (const char* domain : {"aonly.test", "nothing.test", "missing.test"}) {
        SCOPED_TRACE(domain);
        EXPECT_FALSE(connection->LookupMX(domain, hosts, preferences));
        EXPECT_TRUE(hosts.empty());
    }
}

TEST_F(SmtpSessionTest, ServerTestSendsAMailThatShowsNoPassword)
{
    SmtpSink sink(WithAuth());
    CSMTPConfig server;
    server.Name = "Main";
    server.Host = "localhost";
    server.Port = sink.Port();
    server.Postmaster = "Postmaster <postmaster@example.test>";
    server.AuthMethod = SmtpAuthLogin;
    server.User = kUser;
    server.Pass = kPassword;
    server.Timeout = 20;
    SmtpTestContext context;
    context.log = &m_logs.Log();
    context.productTitle = "Telmora Sorvane 10";
    EXPECT_EQ(TestSMTPServer(server, context), 0) << server.m_strTestResult;
    EXPECT_EQ(server.m_strTestResult.rfind("250 2.0.0 Ok: queued as SINK1", 0), 0u);
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"postmaster@example.test"});
    EXPECT_NE(mails[0].content.find("Password: ***"), std::string::npos);
    EXPECT_NE(mails[0].content.find("X-Mailer: Telmora Sorvane Version: Telmora Sorvane 10"), std::string::npos);
    EXPECT_EQ(mails[0].content.find(kPassword), std::string::npos);
    EXPECT_EQ(m_logs.AllText().find(kPassword), std::string::npos);
}

TEST_F(SmtpSessionTest, ServerTestOfASelfSignedServerTakesThePinnedFingerprintOfTheRecord)
{
    const testsupport::ServerCertificate& selfSigned = testsupport::TestCertificateAuthority::Shared().SelfSigned();
    SmtpSinkOptions options = WithAuth(true);
    options.certificate = &selfSigned;
    SmtpSink sink(options);
    CSMTPConfig server;
    server.Name = "Self-signed";
    server.Host = "localhost";
    server.Port = sink.Port();
    server.Postmaster = "postmaster@example.test";
    server.AuthMethod = SmtpAuthPlain;
    server.User = kUser;
    server.Pass = kPassword;
    server.Timeout = 20;
    server.UseSSL = 1;
    SmtpTestContext context;
    context.log = &m_logs.Log();

    // Without a pin the certificate is checked against the trust store and refused.
    try {
        TestSMTPServer(server, context);
        FAIL() << "a self-signed certificate was accepted without a pin";
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.Code(), IDS_SMTP_SSL_CONNECT_FAILED);
        EXPECT_EQ(server.m_strTestResult, failure.GetErrorMessage());
    }
    EXPECT_TRUE(sink.Mails().empty());

    server.m_strPinnedFingerprint = selfSigned.sha256;
    EXPECT_EQ(TestSMTPServer(server, context), 0) << server.m_strTestResult;
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(sink.Mails()[0].authUser, kUser);

    // A pin of another certificate is no way around the check.
    server.m_strPinnedFingerprint = testsupport::TestCertificateAuthority::Shared().Localhost().sha256;
    EXPECT_THROW(TestSMTPServer(server, context), CSMTPException);
    EXPECT_EQ(sink.Mails().size(), 1u);
}

TEST_F(SmtpSessionTest, ServerTestResultTexts)
{
    SmtpTestContext context;
    context.log = &m_logs.Log();
    CSMTPConfig empty;
    empty.Timeout = 5;
    testsupport::DnsResponder dns(R"({"mx": {"example.test": [[10, "localhost"]]}})");
    context.dnsServer = platform::NameServer{"127.0.0.1", dns.Port()};
    EXPECT_EQ(TestSMTPServer(empty, context), 1);
    EXPECT_EQ(empty.m_strTestResult, "SMTP host is empty and no MX server found for ");

    // No host: the first mail exchanger of the postmaster's domain is tested; the domain is
    // that of the address, also when the record gives a display name with it.
    SmtpSink sink;
    CSMTPConfig viaMx;
    viaMx.Postmaster = "Postmaster <postmaster@example.test>";
    viaMx.Port = sink.Port();
    viaMx.AuthMethod = SmtpAuthNone;
    viaMx.Timeout = 20;
    EXPECT_EQ(TestSMTPServer(viaMx, context), 0) << viaMx.m_strTestResult;
    EXPECT_EQ(sink.Mails().size(), 1u);

    CSMTPConfig refused = viaMx;
    refused.Port = testsupport::ClosedTcpPort();
    EXPECT_EQ(TestSMTPServer(refused, context), 1);
    EXPECT_FALSE(refused.m_strTestResult.empty());
}

// The connection test holds the console: with a server silent after the data (its own wait 60 s)
// it ends at the test's session limit, and tells the mail as not confirmed, not as failed.
TEST_F(SmtpSessionTest, ServerTestOfAServerSilentAfterTheDataIsNotConfirmed)
{
    SmtpSinkOptions options;
    options.dataReply = "stall";
    SmtpSink sink(options);
    CSMTPConfig server("Main", "localhost", sink.Port(), "postmaster@example.test", SmtpAuthNone, "", "", 0, 0, 0, 0,
                       0, 1, 1);
    server.Timeout = 60;
    SmtpTestContext context;
    context.log = &m_logs.Log();
    context.sessionLimit = 8s;

    EXPECT_EQ(TestSMTPServer(server, context), 1);
    const std::string result =
        "not confirmed: the test mail may have arrived (no reply to the end of data before the session's time ran out)";
    EXPECT_EQ(server.m_strTestResult, result);
    EXPECT_NE(m_logs.AllText().find("Connection test E-Mail " + result), std::string::npos) << m_logs.AllText();
    EXPECT_EQ(m_logs.AllText().find("Failed to send the SMTP message"), std::string::npos) << m_logs.AllText();
}

// AUTH LOGIN answers the first 334 with the user name and the second with the password,
// whatever their prompts say; automatic selection, which picks LOGIN here, then logs in too.
TEST_F(SmtpSessionTest, AuthLoginAcceptsAnyPromptTheServerWrites)
{
    for (const char* prompts : {"User Name\x01|Password\x01", "Benutzername|Kennwort", "Username:|Password:"}) {
        for (const int method : {int(SmtpAuthLogin), int(SmtpAuthAuto)}) {
            SCOPED_TRACE(std::string(prompts) + (method == SmtpAuthAuto ? " auto" : " LOGIN"));
            SmtpSinkOptions options = WithAuth();
            options.mechanisms = "LOGIN,PLAIN";
            options.loginPrompts = prompts;
            SmtpSink sink(options);
            auto connection = NewConnection();
            ASSERT_TRUE(connection->Connect("localhost", method, kUser, kPassword, sink.Port(), false))
                << connection->GetLastCommandResponse() << sink.LogText();
            EXPECT_TRUE(connection->SendMessage(TestMessage()));
            connection->Disconnect();
            const auto mails = sink.Mails();
            ASSERT_EQ(mails.size(), 1u);
            EXPECT_EQ(mails[0].authUser, kUser);
        }
    }
}

// An exchange that fails while the server waits for the next line (here a challenge that is
// no NTLM message) is cancelled with "*" before QUIT, so QUIT is not taken for a credential.
TEST_F(SmtpSessionTest, FailedAuthExchangeIsCancelledBeforeQuit)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("250-peer.test\r\n250 AUTH NTLM\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("334 AAAA\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("501 5.7.0 cancelled\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("221 bye\r\n"), ScriptedPeer::Hang()});
    auto connection = NewConnection();
    connection->m_dwTimeout = 5s;
    EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthAuto, kUser, kPassword, peer.Port(), false));
    const auto lines = peer.ReceivedLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("AUTH NTLM ", 0), 0u);
    EXPECT_EQ(lines[2], "*");
    EXPECT_EQ(lines[3], "QUIT");
}

// Fault guarded: a server that refused the credentials quoting the client's line back had that
// line (the Base64 of the password, the CRAM-MD5 answer, the NTLM authenticate message) shown in
// the last response, the transcript and the send log. Every line the client sent after its AUTH
// command shows nowhere, nor does the password, however the server quotes it.
TEST_F(SmtpSessionTest, CredentialLinesAServerQuotesBackShowNowhere)
{
    const ScriptedPeer::Step quoted = ScriptedPeer::Quote("535 5.7.8 refused: ", "\r\n");
    struct Case {
        const char* label;
        int method;
        std::vector<ScriptedPeer::Step> exchange;  // after the AUTH command, up to the refusal
    };
    const Case cases[] = {
        {"LOGIN", SmtpAuthLogin,
         {ScriptedPeer::Send("334 VXNlcm5hbWU6\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("334 UGFzc3dvcmQ6\r\n"),
          quoted}},
        // RFC 2195's challenge.
        {"CRAM-MD5", SmtpAuthCramMd5,
         {ScriptedPeer::Send("334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n"), quoted}},
        // The challenge of the NTLMv2 example of the published protocol document.
        {"NTLM", SmtpAuthNtlm,
         {ScriptedPeer::Send("334 TlRMTVNTUAACAAAADAAMADgAAAAzgoriASNFZ4mrze8AAAAAAAAAACQAJABEAAAABgBwFwAAAA9TAGUAcgB2AGUAc"
                             "gACAAwARABvAG0AYQBpAG4AAQAMAFMAZQByAHYAZQByAAAAAAA=\r\n"),
          quoted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPeer peer(AuthExchangeScript("LOGIN CRAM-MD5 NTLM", c.exchange));
        auto connection = NewConnection();
        EXPECT_FALSE(connection->Connect("127.0.0.1", c.method, kUser, kPassword, peer.Port(), false));
        EXPECT_EQ(connection->GetLastReplyCode(), 535);
        EXPECT_EQ(connection->GetLastCommandResponse(), "535 5.7.8 refused: ***\r\n");
        const std::vector<std::string> lines = peer.ReceivedLines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.back(), "QUIT");
        for (std::size_t i = 2; i + 1 < lines.size(); ++i)
            ExpectSecretNowhere(m_logs, *connection, lines[i]);
        ExpectSecretNowhere(m_logs, *connection, kPassword);
    }
}

// Fault guarded: a password or CRAM-MD5 digest the server quoted beside typographic marks, or at
// the end of a line of a reply out of the protocol (whose lines were joined before it was
// masked, gluing it to the next line's code), showed in the last response, the break reason,
// the transcript and the send log.
TEST_F(SmtpSessionTest, SecretsQuotedInForeignShapesShowNowhere)
{
    const std::string challenge = "<1896.697170952@postoffice.reston.mci.net>";
    CMD5::Digest digest{};
    ASSERT_TRUE(CMD5().ComputeHMACMD5(kPassword, challenge, digest));
    const std::string hexDigest = CMD5::ToHexString(digest);
    const std::string password = kPassword;
    const std::vector<ScriptedPeer::Step> login = {ScriptedPeer::Send("334 VXNlcm5hbWU6\r\n"), ScriptedPeer::ReadLine(),
                                                   ScriptedPeer::Send("334 UGFzc3dvcmQ6\r\n"), ScriptedPeer::ReadLine()};
    struct Case {
        const char* label;
        int method;
        std::vector<ScriptedPeer::Step> exchange;  // after the AUTH command, up to the refusal
        std::string refusal;
        std::string shown;  // the refusal as the last response or the break reason gives it
    };
    const Case cases[] = {
        {"German quotes", SmtpAuthLogin, login, "535 5.7.8 Passwort \xE2\x80\x9E" + password + "\xE2\x80\x9C falsch\r\n",
         "535 5.7.8 Passwort \xE2\x80\x9E***\xE2\x80\x9C falsch\r\n"},
        {"Latin-1 guillemets", SmtpAuthLogin, login, "535 5.7.8 \xAB" + password + "\xBB\r\n", "535 5.7.8 \xAB***\xBB\r\n"},
        {"CRAM-MD5 digest in quotes", SmtpAuthCramMd5,
         {ScriptedPeer::Send("334 " + CUtility::Base64Encode(challenge, CUtility::Base64NoLineBreaks).bytes + "\r\n"),
          ScriptedPeer::ReadLine()},
         "535 5.7.8 \xE2\x80\x9C" + std::string(kUser) + " " + hexDigest + "\xE2\x80\x9D\r\n",
         "535 5.7.8 \xE2\x80\x9C" + std::string(kUser) + " ***\xE2\x80\x9D\r\n"},
        {"across the lines of a reply out of the protocol", SmtpAuthLogin, login,
         "235-password " + password + "\r\n554 rejected\r\n", "a reply out of the protocol: 235-password *** 554 rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ScriptedPeer::Step> exchange = c.exchange;
        exchange.push_back(ScriptedPeer::Send(c.refusal));
        ScriptedPeer peer(AuthExchangeScript("LOGIN CRAM-MD5", exchange));
        auto connection = NewConnection();
        connection->m_dwTimeout = 5s;
        EXPECT_FALSE(connection->Connect("127.0.0.1", c.method, kUser, kPassword, peer.Port(), false));
        EXPECT_TRUE(connection->GetLastCommandResponse() == c.shown || connection->BreakReason() == c.shown)
            << connection->GetLastCommandResponse() << " | " << connection->BreakReason();
        for (const std::string& secret : {password, hexDigest}) {
            ExpectSecretNowhere(m_logs, *connection, secret);
            EXPECT_EQ(connection->GetLastCommandResponse().find(secret), std::string::npos);
            EXPECT_EQ(connection->BreakReason().find(secret), std::string::npos) << connection->BreakReason();
        }
    }
}

// A host name that does not resolve: the socket's line comes before the exception's line.
TEST_F(SmtpSessionTest, UnresolvableHostWritesTheSocketLineBeforeTheExceptionLine)
{
    auto connection = NewConnection();
    EXPECT_FALSE(connection->Connect("no-such-host.invalid", SmtpAuthNone, "", "", 25, false));
    const std::string log = m_logs.AllText();
    const std::size_t socketLine = log.find("SocketOutboundThread create listen socket error ");
    ASSERT_NE(socketLine, std::string::npos) << log;
    EXPECT_NE(log.find("Failed to create client socket", socketLine), std::string::npos) << log;
}

// An empty (or "auto") computer name becomes this machine's host name, handed back for the application
// to keep; a given name is used as it is.
TEST(SmtpGreetingName, EmptyComputerNameIsFoundAndHandedBack)
{
    CapturedLog logs;
    for (const char* name : {"", "auto"}) {
        CSMTPConnection found(logs.Log(), name, "example.test");
        EXPECT_FALSE(found.FoundComputerName().empty());
        EXPECT_NE(found.FoundComputerName(), "auto");
    }
    CSMTPConnection given(logs.Log(), "sorvane-test", "example.test");
    EXPECT_TRUE(given.FoundComputerName().empty());
}

// A server's reply in a log line cannot start a line of its own: its inner line ends show.
TEST_F(SmtpSessionTest, ServerReplyInALogLineKeepsItsLineEndsVisible)
{
    ScriptedPeer peer({ScriptedPeer::Send("554-no service\r\n554 forged entry\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("221 bye\r\n"), ScriptedPeer::Hang()});
    auto connection = NewConnection();
    connection->m_dwTimeout = 5s;
    EXPECT_FALSE(connection->Connect("127.0.0.1", SmtpAuthNone, "", "", peer.Port(), false));
    const std::string log = m_logs.AllText();
    EXPECT_NE(log.find("554-no service\\r\\n554 forged entry"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n554 forged entry"), std::string::npos) << log;
}
