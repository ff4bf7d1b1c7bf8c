#include "smtp/SmtpSubmission.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"

using namespace std::chrono_literals;
using testsupport::ScriptedPeer;

namespace {

const platform::FixedClock kClock(platform::MakeLocalTime(2025, 3, 4, 9, 5, 1));

// Writes down each hook that ran, and whether the peer had seen QUIT by then.
class RecordingWording : public SubmissionWording {
public:
    explicit RecordingWording(const ScriptedPeer* peer = nullptr) : m_peer(peer) {}
    void NotConnected(const CSMTPConnection& connection) override
    {
        Record("not connected", connection.GetLastCommandResponse());
    }
    void Refused(const CSMTPConnection& connection) override
    {
        Record("refused", connection.GetLastCommandResponse());
    }
    void Accepted(const CSMTPConnection& connection) override
    {
        Record("accepted", connection.GetLastCommandResponse());
    }
    void Failed(const CSMTPException& failure) override { Record("failed", failure.GetErrorMessage()); }
    void QuitFailed(const CSMTPException& failure, bool mailAccepted) override
    {
        Record(mailAccepted ? "quit failed after acceptance" : "quit failed", failure.Response());
    }

    struct Hook {
        std::string name;
        std::string text;
        bool quitSeen;
    };
    std::vector<Hook> hooks;

private:
    void Record(const std::string& name, const std::string& text)
    {
        bool quitSeen = false;
        if (m_peer != nullptr) {
            const std::vector<std::string> lines = m_peer->ReceivedLines();
            quitSeen = std::find(lines.begin(), lines.end(), "QUIT") != lines.end();
        }
        hooks.push_back({name, text, quitSeen});
    }

    const ScriptedPeer* m_peer;
};

CSMTPMessage TestMessage()
{
    CSMTPMessage message(kClock);
    message.m_From = CSMTPAddress("admin@example.test");
    message.AddRecipient(CSMTPAddress("anna@example.test"));
    message.m_sSubject = "Hello";
    message.SetTextBody("Hello");
    return message;
}

SmtpServerAccess PlainAccess(int port)
{
    SmtpServerAccess access;
    access.host = "127.0.0.1";
    access.port = port;
    access.timeout = 10s;
    return access;
}

class SmtpSubmissionTest : public ::testing::Test {
protected:
    CapturedLog m_logs;
    SmtpSubmission m_submission{m_logs.Log(), "sorvane-test"};
    CSMTPMessage m_message = TestMessage();
};

}  // namespace

// The caller's line about a refused mail is written before the session ends, so it stands
// before QUIT in the log; a QUIT that fails after a refusal is told as such.
TEST_F(SmtpSubmissionTest, RefusedMailIsToldBeforeQuit)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 hi\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("550 5.7.1 not you\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("500 no QUIT today\r\n"), ScriptedPeer::Hang()});
    RecordingWording wording(&peer);

    EXPECT_EQ(m_submission.Submit(PlainAccess(peer.Port()), ComposedMessage(m_message), wording),
              SubmissionResult::Refused);

    ASSERT_EQ(wording.hooks.size(), 2u);
    EXPECT_EQ(wording.hooks[0].name, "refused");
    EXPECT_EQ(wording.hooks[0].text.rfind("550 5.7.1 not you", 0), 0u);
    EXPECT_FALSE(wording.hooks[0].quitSeen);
    EXPECT_EQ(wording.hooks[1].name, "quit failed");
    EXPECT_FALSE(m_submission.IsOpen());
}

// A server that takes the mail and then refuses QUIT: the mail counts as accepted.
TEST_F(SmtpSubmissionTest, AcceptedMailStaysAcceptedWhenQuitIsRefused)
{
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 hi\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("250 ok\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("354 go on\r\n250 2.0.0 queued\r\n500 5.5.1 no QUIT today\r\n"),
                       ScriptedPeer::Hang()});
    RecordingWording wording(&peer);

    EXPECT_EQ(m_submission.Submit(PlainAccess(peer.Port()), ComposedMessage(m_message), wording),
              SubmissionResult::Accepted);

    ASSERT_EQ(wording.hooks.size(), 2u);
    EXPECT_EQ(wording.hooks[0].name, "accepted");
    EXPECT_EQ(wording.hooks[0].text.rfind("250 2.0.0 queued", 0), 0u);
    EXPECT_EQ(wording.hooks[1].name, "quit failed after acceptance");
    EXPECT_EQ(wording.hooks[1].text.rfind("500 5.5.1 no QUIT today", 0), 0u);
}

// No server at all, and a TLS handshake with a server that speaks plain text: each is told
// once, through its own hook, and nothing is thrown.
TEST_F(SmtpSubmissionTest, SessionsThatNeverOpenAreToldOnce)
{
    RecordingWording unreachable;
    EXPECT_EQ(m_submission.Submit(PlainAccess(testsupport::ClosedTcpPort()), ComposedMessage(m_message), unreachable),
              SubmissionResult::NotConnected);
    ASSERT_EQ(unreachable.hooks.size(), 1u);
    EXPECT_EQ(unreachable.hooks[0].name, "not connected");
    EXPECT_FALSE(unreachable.hooks[0].text.empty());

    ScriptedPeer plain({ScriptedPeer::Send("220 plain text only\r\n"), ScriptedPeer::Hang()});
    SmtpServerAccess tls = PlainAccess(plain.Port());
    tls.useSSL = true;
    tls.timeout = 3s;
    RecordingWording handshake;
    EXPECT_EQ(m_submission.Submit(tls, ComposedMessage(m_message), handshake), SubmissionResult::Failed);
    ASSERT_EQ(handshake.hooks.size(), 1u);
    EXPECT_EQ(handshake.hooks[0].name, "failed");
}

// Open hands back why a session did not open as one value: the class that decides a retry,
// with a code and the text the caller logs, whether the server refused or the connect threw.
TEST_F(SmtpSubmissionTest, OpenCarriesTheCauseOfAFailure)
{
    struct Case {
        const char* greeting;
        platform::ReplyClass replyClass;
        platform::FailureKind kind;
    };
    for (const Case& c : {Case{"421 4.3.2 busy\r\n", platform::ReplyClass::TemporaryFailure,
                               platform::FailureKind::Temporary},
                          Case{"554 5.7.1 no service\r\n", platform::ReplyClass::PermanentFailure,
                               platform::FailureKind::Permanent}}) {
        ScriptedPeer peer({ScriptedPeer::Send(c.greeting), ScriptedPeer::ReadLine(), ScriptedPeer::Send("221 bye\r\n"),
                           ScriptedPeer::Hang()});
        const platform::Result<void> opened = m_submission.Open(PlainAccess(peer.Port()));
        ASSERT_FALSE(opened) << c.greeting;
        EXPECT_EQ(opened.Error().replyClass, c.replyClass) << c.greeting;
        EXPECT_EQ(opened.Error().kind, c.kind) << c.greeting;
        EXPECT_NE(opened.Error().replyCode, 0) << c.greeting;
        // The greeting, not the reply to the QUIT after it.
        EXPECT_EQ(opened.Error().text, c.greeting);
        EXPECT_FALSE(m_submission.IsOpen());
    }

    const platform::Result<void> unreachable = m_submission.Open(PlainAccess(testsupport::ClosedTcpPort()));
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.Error().replyClass, platform::ReplyClass::TemporaryFailure);
    EXPECT_FALSE(unreachable.Error().text.empty());

    // The TLS handshake throws inside the connect; Open returns it instead.
    ScriptedPeer plain({ScriptedPeer::Send("220 plain text only\r\n"), ScriptedPeer::Hang()});
    SmtpServerAccess tls = PlainAccess(plain.Port());
    tls.useSSL = true;
    tls.timeout = 3s;
    const platform::Result<void> handshake = m_submission.Open(tls);
    ASSERT_FALSE(handshake);
    EXPECT_TRUE(handshake.Error().replyClass.has_value());
    EXPECT_NE(handshake.Error().replyCode, 0);
    EXPECT_FALSE(handshake.Error().text.empty());
    EXPECT_FALSE(m_submission.IsOpen());
}

// Why a session did not open, as the run's lines name it, by the step that failed.
struct NotOpenedCase {
    const char* label;
    // The server's script; empty: a sink that wants a log-in, given a wrong password.
    std::vector<ScriptedPeer::Step> script;
    int authMethod;
    std::string cause;
    // Whether the server may have got a QUIT: not after a reply that did not come in time.
    bool quitAllowed = true;
};

const NotOpenedCase kNotOpenedCases[] = {
    // Fault guarded: the line read "unreachable: " with nothing after it, and a QUIT followed
    // the greeting that never came, costing a second time-out.
    {"NoGreeting", {ScriptedPeer::Hang()}, SmtpAuthNone, "no greeting within 0.5 s", false},
    {"BusyGreeting", {ScriptedPeer::Send("421 4.3.2 busy\r\n"), ScriptedPeer::Close()}, SmtpAuthNone,
     "unreachable: 421 4.3.2 busy"},
    {"ClosedWithoutAGreeting", {ScriptedPeer::Close()}, SmtpAuthNone, "unreachable: connection closed"},
    // Fault guarded: a greeting that began and then came a byte at a time, too slowly for its
    // grace (two time-outs: 1 s), was called "unreachable", though the server had answered.
    {"GreetingTrickledTooSlowly", {ScriptedPeer::Trickle("220 ready\r\n", 1, 300ms), ScriptedPeer::Hang()},
     SmtpAuthNone, "session broken: reply too slow: less than 4096 bytes a second after a grace of 1 seconds", false},
    {"HeloRefused",
     {ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("554 5.7.1 go away\r\n"),
      ScriptedPeer::ReadLine(), ScriptedPeer::Send("221 bye\r\n"), ScriptedPeer::Hang()},
     SmtpAuthNone, "refused the session: 554 5.7.1 go away"},
    {"ClosedAfterTheGreeting",
     {ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("421 4.3.2 closing\r\n"),
      ScriptedPeer::Hang()},
     SmtpAuthAuto, "closed the session: 421 4.3.2 closing", false},
    {"NoReplyToEhlo", {ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Hang()},
     SmtpAuthAuto, "session broken: no reply within 0.5 s", false},
    // Fault guarded: a server refusing the log-in was called "unreachable".
    {"LogInRefused", {}, SmtpAuthPlain, "log-in refused: 535 5.7.8 Authentication credentials invalid"},
};

class NotOpened : public ::testing::TestWithParam<NotOpenedCase> {};

TEST_P(NotOpened, NamesTheStepThatFailedAndItsCause)
{
    const NotOpenedCase& c = GetParam();
    CapturedLog logs;
    SmtpSubmission submission(logs.Log(), "sorvane-test");
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<testsupport::SmtpSink> sink;
    if (c.script.empty()) {
        testsupport::SmtpSinkOptions options;
        options.user = "anna";
        options.password = "right";
        options.authRequired = true;
        sink = std::make_unique<testsupport::SmtpSink>(options);
    } else {
        peer = std::make_unique<ScriptedPeer>(c.script);
    }
    SmtpServerAccess access = PlainAccess(peer ? peer->Port() : sink->Port());
    access.timeout = 500ms;
    access.authMethod = c.authMethod;
    access.user = "anna";
    access.password = "wrong";

    EXPECT_FALSE(submission.Open(access));
    EXPECT_EQ(submission.WhyNotOpened(), c.cause);
    EXPECT_FALSE(submission.IsOpen());
    if (peer && !c.quitAllowed) {
        const std::vector<std::string> lines = peer->ReceivedLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "QUIT"), 0) << "a QUIT after a reply that did not come";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NotOpened, ::testing::ValuesIn(kNotOpenedCases), testsupport::ByLabel());

// A server record's access: "host:port" in Host names the port, and credentials go along only
// when the record logs in.
TEST(SmtpServerAccessTest, TakesTheRecordsEndpointAndLogin)
{
    CSMTPConfig server;
    server.Host = "mail.example.test:2525";
    server.Port = 25;
    server.User = "anna";
    server.Pass = "secret";
    server.Timeout = 7;
    server.AuthMethod = SmtpAuthNone;
    SmtpServerAccess access = AccessOf(server);
    EXPECT_EQ(access.host, "mail.example.test");
    EXPECT_EQ(access.port, 2525);
    EXPECT_TRUE(access.user.empty());
    EXPECT_TRUE(access.password.empty());
    EXPECT_EQ(access.timeout, 7s);

    server.AuthMethod = SmtpAuthPlain;
    access = AccessOf(server);
    EXPECT_EQ(access.user, "anna");
    EXPECT_EQ(access.password, "secret");
}
