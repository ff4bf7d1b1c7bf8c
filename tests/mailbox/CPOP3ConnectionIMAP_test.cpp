/*
 * Exercises the IMAP side of CPOP3Connection in two ways: against a real server that the
 * DovecotServer fixture starts for each test, on its plain and TLS ports, and against a
 * ScriptedPeer that plays exact bytes to reach replies a real server does not send. A session runs
 * Connect (greeting, LOGIN, SELECT), then ListIMAP, which fills m_uids and m_sizes, then
 * RetrieveIMAP, RetrieveHeaderIMAP or DeleteIMAP by 1-based position, and ends with Disconnect,
 * whose second argument asks for the closing expunge, or with FastDisconnect. Connect and
 * Disconnect report failure by throwing CPOP3Exception with a code and a ReplyClass. The IMAP
 * commands instead return a false Result and leave the last response and reply class on the
 * connection. Each session logs into a CapturedLog, so tests can check that no password or part of
 * one reaches the log or the error texts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "testsupport/MailFixtures.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ScopedEnv.h"
#include "mailbox/CPOP3Connection.h"
#include "net/CPOP3Exception.h"
#include "mailbox/IMAPResponse.h"
#include "peers/DovecotServer.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"

using testsupport::DovecotServer;
using testsupport::ScriptedPeer;
using testsupport::TestCertificateAuthority;
using testsupport::TrustScope;
using namespace std::chrono_literals;

namespace {

// The blanks in this password mean every log-in with it goes through the quoting of LOGIN
// arguments.
const std::string kPassword = "Imap Pass 1";

class ImapDovecot : public ::testing::Test {
protected:
    // Sets a 20 s time-out and picks the TLS or plain port. The ASSERT only returns from this
    // helper, so a caller goes on after a failed connect and fails on its own checks.
    void Open(CPOP3Connection& imap, DovecotServer& server, const std::string& user, const std::string& password,
              bool tls = false)
    {
        imap.m_dwTimeout = 20s;
        imap.Connect("localhost", tls ? server.ImapsPort() : server.ImapPort(), user, password, tls, false,
                     MailboxProtocolIMAP);
        ASSERT_TRUE(imap.m_bIMAPConnected);
    }
    // Opens a separate session to see the inbox as the server holds it now, lists it, and logs out
    // with the expunge flag set.
    std::vector<std::string> Uids(DovecotServer& server, const std::string& user)
    {
        CPOP3Connection imap(m_log.Log());
        Open(imap, server, user, kPassword);
        int found = 0;
        EXPECT_TRUE(imap.ListIMAP(found));
        // Copied before Disconnect, so the result does not hang on what Disconnect does with
        // m_uids.
        std::vector<std::string> uids = imap.m_uids;
        imap.Disconnect(MailboxProtocolIMAP, true);
        return uids;
    }

    // Keeps the shared test CA file in a TrustScope for the fixture's whole life, so TLS sessions
    // opened by the tests connect while it is in place.
    TrustScope m_trust{TestCertificateAuthority::Shared().CaFile()};
    CapturedLog m_log;
};

// The bool parameter chooses the route: true is the TLS port, false the plain one.
class ImapRoutes : public ImapDovecot, public ::testing::WithParamInterface<bool> {};

}  // namespace

// The fixtures are dropped in order, so position n in the listing is fixtures[n - 1]. Each mail is
// checked three ways: its listed size, its full bytes and its header. Then the third mail is
// flagged and the session is closed with an expunge.
TEST_P(ImapRoutes, EveryFetchedMailEqualsTheStoredBytesAndOnlyTheFlaggedMailGoes)
{
    const bool tls = GetParam();
    DovecotServer dovecot({{"anna", kPassword}});
    const std::vector<MailFixture> fixtures = MailFixtures();
    for (const MailFixture& fixture : fixtures)
        dovecot.DropMail("anna", fixture.bytes);

    CPOP3Connection imap(m_log.Log());
    Open(imap, dovecot, "anna", kPassword, tls);
    // Connect has already counted the mails from the SELECT reply, before any listing.
    EXPECT_EQ(imap.m_nMessageCount, static_cast<int>(fixtures.size()));
    EXPECT_TRUE(IsIMAPUid(imap.m_strUidValidity)) << imap.m_strUidValidity;
    int found = 0;
    ASSERT_TRUE(imap.ListIMAP(found));
    ASSERT_EQ(found, static_cast<int>(fixtures.size()));
    for (int n = 1; n <= found; ++n) {
        const std::string& expected = fixtures[static_cast<size_t>(n) - 1].bytes;
        SCOPED_TRACE(fixtures[static_cast<size_t>(n) - 1].label);
        // m_sizes is 0-based, while GetMessageSizeIMAP takes the 1-based position.
        EXPECT_EQ(imap.m_sizes[static_cast<size_t>(n) - 1], expected.size());
        EXPECT_EQ(imap.GetMessageSizeIMAP(n), expected.size());
        CPOP3Buffer mail;
        ASSERT_TRUE(imap.RetrieveIMAP(n, mail));
        EXPECT_TRUE(mail == expected) << "mail differs, " << mail.size() << " vs " << expected.size() << " bytes";
        CPOP3Buffer header;
        ASSERT_TRUE(imap.RetrieveHeaderIMAP(n, header));
        EXPECT_EQ(header, HeaderOf(expected));
    }
    // Taken before the delete, so the expected listing is exactly this one without its third entry
    // (index 2).
    const std::vector<std::string> before = imap.m_uids;
    EXPECT_TRUE(imap.DeleteIMAP(3));
    imap.Disconnect(MailboxProtocolIMAP, true);
    EXPECT_FALSE(imap.m_bIMAPConnected);
    ExpectSecretNowhere(m_log, imap, kPassword);

    std::vector<std::string> expected = before;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(Uids(dovecot, "anna"), expected);
}

// Names the two runs Plain and Tls instead of by index.
INSTANTIATE_TEST_SUITE_P(Dovecot, ImapRoutes, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? std::string("Tls") : std::string("Plain"); });

// Both sessions list the same three mails. The second session then expunges the first mail, so the
// first session's position 2 is now sequence number 1 on the server. Because DeleteIMAP works by
// UID, the first session still flags the mail it listed second.
TEST_F(ImapDovecot, MailExpungedByAnotherSessionBeforeTheDeleteLeavesTheOthersAlone)
{
    DovecotServer dovecot({{"anna", kPassword}});
    for (const char* subject : {"one", "two", "three"})
        dovecot.DropMail("anna", std::string("Subject: ") + subject + "\r\n\r\nbody\r\n");
    CPOP3Connection first(m_log.Log());
    Open(first, dovecot, "anna", kPassword);
    int found = 0;
    ASSERT_TRUE(first.ListIMAP(found));
    ASSERT_EQ(found, 3);
    const std::vector<std::string> uids = first.m_uids;

    CPOP3Connection second(m_log.Log());
    Open(second, dovecot, "anna", kPassword);
    ASSERT_TRUE(second.ListIMAP(found));
    ASSERT_TRUE(second.DeleteIMAP(1));
    second.Disconnect(MailboxProtocolIMAP, true);

    // Mail 2 of the first listing now has sequence number 1 on the server.
    ASSERT_TRUE(first.DeleteIMAP(2));
    first.Disconnect(MailboxProtocolIMAP, true);
    // uids[0] went with the second session and uids[1] with the first, so only uids[2] is left.
    EXPECT_EQ(Uids(dovecot, "anna"), std::vector<std::string>{uids[2]});
}

// Carl's password has blanks, quotes and a backslash and goes as an escaped quoted string. Dora's
// password has eight-bit bytes and goes as a send whose whole text the log shows as ***.
TEST_F(ImapDovecot, LoginCarriesBlanksQuotesAndEightBitCharacters)
{
    const std::string quoted = "sp ace \"quo\\te\"";
    // Split into two literals so that the e is not read as a further hex digit of the preceding
    // \x9f escape.
    const std::string literal = "Gr\xc3\xbc\xc3\x9f" "e und Pass";
    DovecotServer dovecot({{"carl", quoted}, {"dora", literal}});
    for (const auto& [user, password] : {std::pair{std::string("carl"), quoted}, std::pair{std::string("dora"), literal}}) {
        CPOP3Connection imap(m_log.Log());
        Open(imap, dovecot, user, password);
        imap.Disconnect(MailboxProtocolIMAP, true);
        ExpectSecretNowhere(m_log, imap, password);
    }
    EXPECT_NE(m_log.AllText().find("send: a001 LOGIN \"carl\" ***"), std::string::npos);
    EXPECT_NE(m_log.AllText().find("send: ***"), std::string::npos);
}

// A refused LOGIN must leave the IMAP flag cleared, and the error text must carry the server's NO.
TEST_F(ImapDovecot, WrongPasswordFailsWithLoginErrorAndLeavesNothingOpen)
{
    DovecotServer dovecot({{"anna", kPassword}});
    CPOP3Connection imap(m_log.Log());
    imap.m_dwTimeout = 60s;
    try {
        imap.Connect("127.0.0.1", dovecot.ImapPort(), "anna", "not the password", false, false, MailboxProtocolIMAP);
        FAIL() << "log-in with a wrong password succeeded";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_LOGIN);
        // Dovecot answers "NO [AUTHENTICATIONFAILED] ...": no use trying again.
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::PermanentFailure);
    }
    EXPECT_FALSE(imap.m_bIMAPConnected);
    EXPECT_NE(imap.GetLastErrorText().find("NO"), std::string::npos);
    ExpectSecretNowhere(m_log, imap, "not the password");
}

// found starts at -1 to prove that ListIMAP writes 0. With nothing listed, position 1 cannot be
// fetched.
TEST_F(ImapDovecot, EmptyInboxListsNothing)
{
    DovecotServer dovecot({{"anna", kPassword}});
    CPOP3Connection imap(m_log.Log());
    Open(imap, dovecot, "anna", kPassword);
    int found = -1;
    EXPECT_TRUE(imap.ListIMAP(found));
    EXPECT_EQ(found, 0);
    CPOP3Buffer mail;
    EXPECT_FALSE(imap.RetrieveIMAP(1, mail));
    imap.Disconnect(MailboxProtocolIMAP, true);
}

namespace {

using Step = ScriptedPeer::Step;

// Greeting, LOGIN (a001) and SELECT (a002) with two mails, then `rest`.
std::vector<Step> ImapSelected(std::vector<Step> rest)
{
    // Each ReadLine makes the peer wait for one command from the client before it answers. The
    // answers are tagged a001 LOGIN, a002 SELECT and a003 listing, which gives UID 7 (20 bytes) at
    // position 1 and UID 9 (30 bytes) at position 2. The client's next command therefore carries
    // tag a004.
    std::vector<Step> script = {ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("a001 OK LOGIN done\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("* 2 EXISTS\r\n* 0 RECENT\r\na002 OK [READ-WRITE] SELECT done\r\n"),
                                ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("* 1 FETCH (UID 7 RFC822.SIZE 20)\r\n* 2 FETCH (UID 9 RFC822.SIZE 30)\r\n"
                                                   "a003 OK done\r\n")};
    // The steps in rest therefore begin with the answer to a004.
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

class ImapScripted : public ::testing::Test {
protected:
    // Every scripted test starts from a listed session: position 1 is UID 7, position 2 is UID 9,
    // and the connection reports itself in step.
    void Connect(ScriptedPeer& peer, std::chrono::milliseconds timeout = 10s)
    {
        m_imap.m_dwTimeout = timeout;
        m_imap.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolIMAP);
        int found = 0;
        ASSERT_TRUE(m_imap.ListIMAP(found));
        ASSERT_EQ(found, 2);
        EXPECT_EQ(m_imap.m_uids, (std::vector<std::string>{"7", "9"}));
        EXPECT_TRUE(m_imap.IsInStep());
    }

    CapturedLog m_log;
    CPOP3Connection m_imap{m_log.Log()};
};

}  // namespace

// The 43 bytes are 14 of header and blank line, "a004 OK done\r\n" (14), "nul " (4), the NUL (1),
// " byte\r\n" (7) and ")\r\n" (3). So a tagged status line and a closing parenthesis sit inside
// the literal, and only counting bytes ends it at the right place.
TEST_F(ImapScripted, LiteralSplitAcrossReadsArrivesWholeWithStatusWordsAndNulInside)
{
    // A NUL byte too: positions are counted in bytes, never in text.
    const std::string mail = std::string("Subject: x\r\n\r\na004 OK done\r\nnul \0 byte\r\n)\r\n", 43);
    // The first piece ends after the 14 header bytes, just before the status words inside the
    // literal. Pauses between the pieces make them arrive in separate reads.
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(),
                                    ScriptedPeer::Send("* 2 FETCH (UID 9 RFC822 {" + std::to_string(mail.size()) + "}\r\n" +
                                                       mail.substr(0, 14)),
                                    ScriptedPeer::Pause(50ms), ScriptedPeer::Send(mail.substr(14)), ScriptedPeer::Pause(50ms),
                                    ScriptedPeer::Send(" FLAGS (\\Seen))\r\na004 OK FETCH completed\r\n"),
                                    ScriptedPeer::Hang()}));
    Connect(peer);
    CPOP3Buffer fetched;
    ASSERT_TRUE(m_imap.RetrieveIMAP(2, fetched));
    EXPECT_EQ(fetched, mail);
    // Position 2 is fetched by its UID, 9, under the next tag.
    EXPECT_EQ(peer.ReceivedLines().back(), "a004 UID FETCH 9 (RFC822)");
    m_imap.FastDisconnect();
}

// A NO to the STORE makes DeleteIMAP return false. The command only sets \Deleted silently;
// nothing is removed before an expunge.
TEST_F(ImapScripted, RefusedStoreIsReportedAsFailure)
{
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Send("a004 NO [READ-ONLY] mailbox is read-only\r\n"),
                                    ScriptedPeer::Hang()}));
    Connect(peer);
    EXPECT_FALSE(m_imap.DeleteIMAP(1));
    EXPECT_EQ(peer.ReceivedLines().back(), "a004 UID STORE 7 +FLAGS.SILENT (\\Deleted)");
    m_imap.FastDisconnect();
}

// A tagged OK with no FETCH data means the mail is gone. The result is a failure, and the buffer
// is emptied rather than left holding "stale".
TEST_F(ImapScripted, FetchOfAMailThatIsGoneIsAFailureNotAnEmptyMail)
{
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Send("a004 OK FETCH completed\r\n"),
                                    ScriptedPeer::Hang()}));
    Connect(peer);
    CPOP3Buffer fetched = "stale";
    EXPECT_FALSE(m_imap.RetrieveIMAP(1, fetched));
    EXPECT_TRUE(fetched.empty());
    m_imap.FastDisconnect();
}

// The literal announces 100 bytes, but only 10 arrive before the peer closes. This ends in a
// thrown GRACEFUL_DISCONNECT, not in a false Result.
TEST_F(ImapScripted, LiteralCutByTheServerIsAnError)
{
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Send("* 1 FETCH (UID 7 RFC822 {100}\r\nSubject: x"),
                                    ScriptedPeer::Close()}));
    Connect(peer);
    CPOP3Buffer fetched;
    try {
        // The returned Result is read only to put it into the failure message.
        const bool fetchedAll = static_cast<bool>(m_imap.RetrieveIMAP(1, fetched));
        ADD_FAILURE() << "a cut literal gave " << fetchedAll;
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_GRACEFUL_DISCONNECT);
    }
}

// With a 300 ms time-out and no answer to the FETCH, RetrieveIMAP returns false and the session is
// no longer in step.
TEST_F(ImapScripted, SilentServerAfterAFetchRunsIntoTheTimeOut)
{
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Hang()}));
    Connect(peer, 300ms);
    CPOP3Buffer fetched;
    EXPECT_FALSE(m_imap.RetrieveIMAP(1, fetched));
    EXPECT_FALSE(m_imap.IsInStep());
    m_imap.FastDisconnect();
}

// A literal cut short by silence leaves the session out of step. Disconnect then throws, and the
// FETCH stays the last line the peer read, so no EXPUNGE followed it.
TEST_F(ImapScripted, LiteralThatStallsLeavesNoExpungeBehind)
{
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Send("* 1 FETCH (UID 7 RFC822 {100}\r\nSubj"),
                                    ScriptedPeer::Hang()}));
    Connect(peer, 300ms);
    CPOP3Buffer fetched;
    EXPECT_FALSE(m_imap.RetrieveIMAP(1, fetched));
    EXPECT_FALSE(m_imap.IsInStep());
    EXPECT_THROW(m_imap.Disconnect(MailboxProtocolIMAP, true), CPOP3Exception);
    EXPECT_FALSE(m_imap.m_bIMAPConnected);
    EXPECT_EQ(peer.ReceivedLines().back(), "a004 UID FETCH 7 (RFC822)");
}

// Bytes dripped inside an announced literal, each well within the time-out on a busy machine
// too: the fetch fails at the reply's deadline (a mail's grace, the long floor lowered here to
// 2 s, and the bytes that came) instead of lasting as long as the peer likes.
// Fault guarded: the literal's count was counted at the floor rate from the start, so a literal
// announced at 2,000,000,000 bytes could trickle for some 5 days.
class ImapLiteralDripped : public ImapScripted, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImapLiteralDripped, FailsTheFetchAtItsDeadline)
{
    // Sets the floor to 2 s only for the life of this scope, and the grace in the expected fault
    // shows it.
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", "2");
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(),
                                    ScriptedPeer::Send("* 1 FETCH (UID 7 RFC822 {" + std::string(GetParam()) + "}\r\n"),
                                    ScriptedPeer::Drip("x", 20ms)}));
    // Each read waits at most 500 ms, but a byte comes every 20 ms, so only the whole reply's
    // deadline can end the fetch. The same fault text for both announced counts shows that the
    // count does not stretch that deadline.
    Connect(peer, 500ms);
    CPOP3Buffer fetched;
    EXPECT_FALSE(m_imap.RetrieveIMAP(1, fetched));
    // Nothing of the partly received literal is handed out.
    EXPECT_TRUE(fetched.empty());
    const std::string fault = "reply too slow: less than 4096 bytes a second after a grace of 2 seconds";
    EXPECT_EQ(m_imap.GetLastResponse(), fault);
    EXPECT_EQ(m_imap.GetLastReplyClass(), kvEmailFramework::ReplyClass::BrokenConnection);
    EXPECT_NE(m_log.AllText().find(fault), std::string::npos);
    EXPECT_THROW(m_imap.Disconnect(MailboxProtocolIMAP, true), CPOP3Exception);
    EXPECT_FALSE(m_imap.m_bIMAPConnected);
    EXPECT_EQ(peer.ReceivedLines().back(), "a004 UID FETCH 7 (RFC822)");
}

// The literal's announced count.
INSTANTIATE_TEST_SUITE_P(Announced, ImapLiteralDripped, ::testing::Values("4096", "2000000000"));

// item is the FETCH item asked for, count is the literal size the peer announces, maxMailBytes
// goes into m_maxMailBytes, and fault is the expected last response.
struct CeilingCase {
    const char* label;
    std::string item;
    std::string count;
    std::uint64_t maxMailBytes;
    std::string fault;
};

class ImapLiteralPastItsCeiling : public ImapScripted, public ::testing::WithParamInterface<CeilingCase> {};

// A literal announced past its ceiling is not read at all: the fetch fails and the session ends
// without EXPUNGE. A mail's ceiling is the larger of twice the listed 20 bytes plus 64 KiB and
// the maximum (set lower here); a header's, collected in memory, the smaller of that maximum and
// the listed one (1 MiB at least).
TEST_P(ImapLiteralPastItsCeiling, FailsTheFetchUnread)
{
    // The peer sends 4096-byte pieces without end, so only a refusal based on the announced count
    // can end the fetch. pieces staying 0 shows that no byte was passed to the sink.
    const CeilingCase& c = GetParam();
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(),
                                    ScriptedPeer::Send("* 1 FETCH (UID 7 " + c.item + " {" + c.count + "}\r\n"),
                                    ScriptedPeer::Drip(std::string(4096, 'x'), 0ms)}));
    m_imap.m_maxMailBytes = c.maxMailBytes;
    Connect(peer);
    if (c.item == "RFC822") {
        int pieces = 0;
        EXPECT_FALSE(m_imap.RetrieveIMAP(1, [&pieces](std::string_view) { ++pieces; }));
        EXPECT_EQ(pieces, 0) << "nothing of the literal is read";
    } else {
        CPOP3Buffer header;
        EXPECT_FALSE(m_imap.RetrieveHeaderIMAP(1, header));
    }
    EXPECT_EQ(m_imap.GetLastResponse(), c.fault);
    EXPECT_EQ(m_imap.GetLastReplyClass(), kvEmailFramework::ReplyClass::BrokenConnection);
    EXPECT_THROW(m_imap.Disconnect(MailboxProtocolIMAP, true), CPOP3Exception);
    EXPECT_EQ(peer.ReceivedLines().back(), "a004 UID FETCH 7 (" + c.item + ")");
}

// Mail: twice 20 plus 65536 is 65576, above the maximum of 1000, so 70000 is past 65576. Header:
// the smaller of 2 GiB and the 1 MiB least is 1048576, below 2000000. HeaderPastTheMaximum: the
// smaller of 1000 and 1048576 is 1000. ByLabel names each run by its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImapLiteralPastItsCeiling,
    ::testing::Values(CeilingCase{"Mail", "RFC822", "70000", 1000, "literal of 70000 bytes, more than 65576"},
                      CeilingCase{"Header", "RFC822.HEADER", "2000000", std::uint64_t{2} << 30,
                                  "literal of 2000000 bytes, more than 1048576"},
                      CeilingCase{"HeaderPastTheMaximum", "RFC822.HEADER", "70000", 1000,
                                  "literal of 70000 bytes, more than 1000"}),
    testsupport::ByLabel());

// A literal that is not the mail being fetched is kept with its response, so it is bounded
// like a reply line: a 2 MB string in a listing fails the listing unread.
TEST_F(ImapScripted, LiteralOutsideAFetchedMailIsBoundedLikeAReplyLine)
{
    // Scripted by hand because the fixture's Connect expects a successful listing. Here the
    // listing itself carries an X-NOTE literal of 2000000 bytes.
    ScriptedPeer peer({ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("a001 OK LOGIN done\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("* 1 EXISTS\r\na002 OK SELECT done\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("* 1 FETCH (UID 7 X-NOTE {2000000}\r\n"),
                       ScriptedPeer::Drip(std::string(4096, 'x'), 0ms)});
    m_imap.m_dwTimeout = 10s;
    m_imap.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolIMAP);
    int found = -1;
    EXPECT_FALSE(m_imap.ListIMAP(found));
    EXPECT_EQ(m_imap.GetLastResponse(), "literal of 2000000 bytes, more than 1048576");
    EXPECT_THROW(m_imap.Disconnect(MailboxProtocolIMAP, true), CPOP3Exception);
}

// The class follows the response code: UNAVAILABLE and INUSE are temporary, AUTHENTICATIONFAILED
// and a BAD are permanent, and an untagged BYE is a broken connection. The flag is cleared in
// every case.
TEST(ImapFailureClass, LoginRefusalCarriesTheClassOfTheAnswer)
{
    using kvEmailFramework::ReplyClass;
    const std::pair<const char*, ReplyClass> cases[] = {
        {"a001 NO [UNAVAILABLE] Temporary authentication failure\r\n", ReplyClass::TemporaryFailure},
        {"a001 NO [INUSE] mailbox in use\r\n", ReplyClass::TemporaryFailure},
        {"a001 NO [AUTHENTICATIONFAILED] Authentication failed\r\n", ReplyClass::PermanentFailure},
        {"a001 BAD what?\r\n", ReplyClass::PermanentFailure},
        {"* BYE shutting down\r\n", ReplyClass::BrokenConnection},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        ScriptedPeer peer({ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), ScriptedPeer::ReadLine(),
                           ScriptedPeer::Send(reply), ScriptedPeer::Close()});
        CapturedLog log;
        CPOP3Connection imap(log.Log());
        imap.m_dwTimeout = 10s;
        try {
            imap.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolIMAP);
            ADD_FAILURE() << "log-in succeeded";
        } catch (const CPOP3Exception& failure) {
            EXPECT_EQ(failure.Class(), expected);
        }
        EXPECT_FALSE(imap.m_bIMAPConnected);
    }
}

// Fault guarded: a LOGIN refusal that quoted the command back showed the password in the
// clear. A password with quotes goes as a quoted string with escapes; a server may quote it
// as it came or as it read it, and neither form shows.
TEST(ImapLoginRefusal, QuotingThePasswordBackShowsItNowhere)
{
    // Holds quotes, a backslash and a slash, so the quoted form sent differs from the password as
    // typed.
    const std::string password = "say \"hi\" \\o/";
    // Quote reads the client's line itself and sends it back between the prefix and the suffix.
    // The suffix adds the raw password, so the reply holds both forms.
    ScriptedPeer peer({ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"),
                       ScriptedPeer::Quote("a001 NO [AUTHENTICATIONFAILED] refused: ", " (" + password + ")\r\n"),
                       ScriptedPeer::Hang()});
    CapturedLog log;
    CPOP3Connection imap(log.Log());
    imap.m_dwTimeout = 10s;
    EXPECT_THROW(imap.Connect("127.0.0.1", peer.Port(), "anna", password, false, false, MailboxProtocolIMAP),
                 CPOP3Exception);
    // Each quote and each backslash gains a backslash escape, inside outer quotes.
    const std::string quoted = "\"say \\\"hi\\\" \\\\o/\"";
    ASSERT_EQ(peer.ReceivedLines().at(0), "a001 LOGIN \"anna\" " + quoted);
    // The quoted form is masked as "***" with its quotes kept, and the raw form inside the
    // parentheses as ***.
    EXPECT_EQ(imap.GetLastErrorText(),
              "Unexpected LOGIN response, Last Response: a001 NO [AUTHENTICATIONFAILED] refused: a001 LOGIN \"anna\" "
              "\"***\" (***)");
    ExpectSecretNowhere(log, imap, password);
    // Checks the escaped form without its outer quotes as well.
    ExpectSecretNowhere(log, imap, quoted.substr(1, quoted.size() - 2));
}

// Fault guarded: a server that closed the connection in the middle of quoting the password
// showed its first part, as the whole password was all the mask knew.
TEST(ImapLoginRefusal, QuoteCutOffInThePasswordShowsNoPartOfIt)
{
    // The peer sends only the first 7 characters, with no line end, and then closes. The mask must
    // hide a piece of the password that ends the received text.
    const std::string password = "Pw-7f3c-right";
    const std::string cutOff = password.substr(0, 7);
    ScriptedPeer peer({ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("a001 NO refused for " + cutOff), ScriptedPeer::Close()});
    CapturedLog log;
    CPOP3Connection imap(log.Log());
    imap.m_dwTimeout = 10s;
    EXPECT_THROW(imap.Connect("127.0.0.1", peer.Port(), "anna", password, false, false, MailboxProtocolIMAP),
                 CPOP3Exception);
    EXPECT_NE(imap.GetLastErrorText().find("a001 NO refused for ***"), std::string::npos) << imap.GetLastErrorText();
    ExpectSecretNowhere(log, imap, cutOff);
}

// The EXPUNGE is refused, yet the client still sends another command (a005) and reads its answer.
// Only after that does Disconnect throw, with UNEXPECTED_QUIT and a permanent class, and the flag
// is cleared.
TEST_F(ImapScripted, RefusedExpungeIsReportedAfterTheConnectionIsClosed)
{
    ScriptedPeer peer(ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Send("a004 NO expunge failed\r\n"),
                                    ScriptedPeer::ReadLine(), ScriptedPeer::Send("* BYE\r\na005 OK\r\n"), ScriptedPeer::Hang()}));
    Connect(peer);
    try {
        m_imap.Disconnect(MailboxProtocolIMAP, true);
        ADD_FAILURE() << "refused EXPUNGE reported as success";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_QUIT);
        EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::PermanentFailure);
    }
    EXPECT_FALSE(m_imap.m_bIMAPConnected);
}

TEST_F(ImapScripted, UidThatIsNotANumberIsRefusedSoNoCommandCanCoverOtherMails)
{
    // "1:*" as a UID would make the later UID STORE flag every mail of the inbox.
    for (const std::string uid : {"1:*", "0", "7,9", "4294967296", "{3}\r\n1:*"}) {
        SCOPED_TRACE(uid);
        std::string listing = "* 1 FETCH (UID 7 RFC822.SIZE 20)\r\n* 2 FETCH (UID " + uid + " RFC822.SIZE 30)\r\n";
        listing += "a003 OK done\r\n";
        ScriptedPeer peer({ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), ScriptedPeer::ReadLine(),
                           ScriptedPeer::Send("a001 OK [CAPABILITY IMAP4rev1] LOGIN done\r\n"), ScriptedPeer::ReadLine(),
                           ScriptedPeer::Send("* 2 EXISTS\r\na002 OK SELECT done\r\n"), ScriptedPeer::ReadLine(),
                           ScriptedPeer::Send(listing), ScriptedPeer::Hang()});
        CPOP3Connection imap(m_log.Log());
        imap.m_dwTimeout = 10s;
        imap.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolIMAP);
        int found = -1;
        // One bad UID fails the whole listing. found stays 0 and m_uids stays empty, so
        // DeleteIMAP(1) has no UID to flag, and no STORE reaches the peer.
        EXPECT_FALSE(imap.ListIMAP(found));
        EXPECT_EQ(found, 0);
        EXPECT_EQ(imap.GetLastReplyClass(), kvEmailFramework::ReplyClass::PermanentFailure);
        EXPECT_TRUE(imap.m_uids.empty());
        EXPECT_FALSE(imap.DeleteIMAP(1));
        imap.FastDisconnect();
        for (const std::string& line : peer.ReceivedLines())
            EXPECT_EQ(line.find("STORE"), std::string::npos) << line;
    }
}

// RFC 3501 section 6.2.3: a server that announces LOGINDISABLED (on its plain port, until a
// STARTTLS this client does not speak) must not get the password in clear.
TEST(ImapLoginDisabled, NoLoginIsSentAndTheFailureSaysToUseTls)
{
    struct Case {
        const char* label;
        std::vector<Step> script;
        const char* firstLine;  // what the server receives first, read before it answers ("": not checked)
    };
    // The lower-case logindisabled in the second case shows that the capability matches regardless
    // of letter case.
    const Case cases[] = {
        {"in the greeting",
         {ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\r\n"), ScriptedPeer::Hang()},
         ""},
        {"in the CAPABILITY answer",
         {ScriptedPeer::Send("* OK ready\r\n"), ScriptedPeer::ReadLine(),
          ScriptedPeer::Send("* CAPABILITY IMAP4rev1 STARTTLS logindisabled\r\na001 OK done\r\n"), ScriptedPeer::Hang()},
         "a001 CAPABILITY"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        CapturedLog log;
        ScriptedPeer peer(test.script);
        CPOP3Connection imap(log.Log());
        imap.m_dwTimeout = 5s;
        try {
            imap.Connect("127.0.0.1", peer.Port(), "anna", kPassword, false, false, MailboxProtocolIMAP);
            ADD_FAILURE() << "log-in went on";
        } catch (const CPOP3Exception& failure) {
            EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_LOGIN);
            EXPECT_EQ(failure.Class(), kvEmailFramework::ReplyClass::PermanentFailure);
            EXPECT_NE(failure.GetErrorMessage().find("the server accepts log-ins only over TLS (LOGINDISABLED): "
                                                     "use IMAP over TLS for this account (servertype SIMAP, port 993)"),
                      std::string::npos)
                << failure.GetErrorMessage();
        }
        EXPECT_FALSE(imap.m_bIMAPConnected);
        // A LOGIN would have been read while the client waited for its answer.
        const std::vector<std::string> sent = peer.ReceivedLines();
        if (*test.firstLine != '\0') {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), test.firstLine);
        }
        // No line the peer read may hold a LOGIN or the password, and the log may not hold the
        // password either.
        for (const std::string& line : sent) {
            EXPECT_EQ(line.find(" LOGIN "), std::string::npos) << line;
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        }
        EXPECT_EQ(log.AllText().find(kPassword), std::string::npos);
    }
}

// The closing expunge removes only what this session flagged when the server can do so
// (UIDPLUS, named in the LOGIN reply or asked for), else the plain EXPUNGE. The greeting names
// no capabilities, so they are asked for before the log-in as well; those do not count after it.
TEST(ImapExpunge, ClosingExpungeNamesTheFlaggedUidsWhenTheServerOffersUidplus)
{
    // Builds tags in the client's format: 1 gives a001, 12 gives a012.
    const auto tag = [](int number) {
        char text[16];
        std::snprintf(text, sizeof text, "a%03d", number);
        return std::string(text);
    };
    struct Case {
        const char* label;
        const char* beforeLogIn;  // the answer to the CAPABILITY asked before the log-in
        const char* loginReply;
        bool asked;  // no capabilities in the LOGIN reply: the session asks again
        const char* capabilityReply;
        std::string expunge;
    };
    // The listing puts UIDs 10, 7 and 9 at positions 1 to 3. Deleting positions 3, 1 and 2 flags
    // 9, 10 and 7, which the expunge names sorted and joined into ranges as 7,9:10.
    const Case cases[] = {
        {"in the LOGIN reply", "* CAPABILITY IMAP4rev1", "OK [CAPABILITY IMAP4rev1 UIDPLUS] done", false, "",
         "UID EXPUNGE 7,9:10"},
        {"asked for", "* CAPABILITY IMAP4rev1", "OK done", true, "* CAPABILITY IMAP4rev1 uidplus", "UID EXPUNGE 7,9:10"},
        {"not offered", "* CAPABILITY IMAP4rev1", "OK done", true, "* CAPABILITY IMAP4rev1", "EXPUNGE"},
        {"offered before the log-in only", "* CAPABILITY IMAP4rev1 UIDPLUS", "OK done", true, "* CAPABILITY IMAP4rev1",
         "EXPUNGE"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        int next = 1;
        std::vector<Step> script = {ScriptedPeer::Send("* OK ready\r\n")};
        // Waits for one command, then sends the given untagged lines and a tagged OK under the
        // next tag, so the script's tags run in step with the client's.
        const auto answer = [&](const std::string& untagged) {
            script.push_back(ScriptedPeer::ReadLine());
            script.push_back(ScriptedPeer::Send(untagged + tag(next++) + " OK done\r\n"));
        };
        // The greeting names no capabilities, so the first command (a001) asks for them before the
        // log-in.
        answer(std::string(test.beforeLogIn) + "\r\n");
        script.push_back(ScriptedPeer::ReadLine());
        script.push_back(ScriptedPeer::Send(tag(next++) + " " + test.loginReply + "\r\n"));
        // Only a LOGIN reply without capabilities leads to the second CAPABILITY, which shifts
        // every later tag by one.
        if (test.asked)
            answer(std::string(test.capabilityReply) + "\r\n");
        answer("* 3 EXISTS\r\n");
        answer("* 1 FETCH (UID 10 RFC822.SIZE 5)\r\n* 2 FETCH (UID 7 RFC822.SIZE 5)\r\n* 3 FETCH (UID 9 RFC822.SIZE 5)\r\n");
        for (int store = 0; store < 3; ++store)
            answer("");
        answer("");              // the expunge
        answer("* BYE done\r\n");  // LOGOUT
        CapturedLog log;
        ScriptedPeer peer(script);
        CPOP3Connection imap(log.Log());
        imap.m_dwTimeout = 5s;
        imap.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolIMAP);
        int found = 0;
        ASSERT_TRUE(imap.ListIMAP(found));
        for (const int n : {3, 1, 2})
            ASSERT_TRUE(imap.DeleteIMAP(n));
        imap.Disconnect(MailboxProtocolIMAP, true);
        const std::vector<std::string> lines = peer.ReceivedLines();
        ASSERT_GE(lines.size(), 3u);
        // next is one past LOGOUT's tag, so next - 2 is the expunge. Without the second
        // CAPABILITY, LOGOUT is a009, next is 10, and the expunge is a008.
        EXPECT_EQ(lines[lines.size() - 2], tag(next - 2) + " " + test.expunge);
        EXPECT_EQ(lines[0], tag(1) + " CAPABILITY");
        // The third command shows whether capabilities were asked for again after the log-in.
        EXPECT_EQ(lines[2], test.asked ? tag(3) + " CAPABILITY" : tag(3) + " SELECT INBOX");
    }
}

// A mail another client flagged \Deleted without expunging stays after our session deleted
// one of its own: Dovecot offers UIDPLUS, so our expunge names our mail only.
TEST_F(ImapDovecot, MailFlaggedByAnotherSessionStaysAfterOurDelete)
{
    DovecotServer dovecot({{"anna", kPassword}});
    for (const char* subject : {"theirs", "ours", "kept"})
        dovecot.DropMail("anna", std::string("Subject: ") + subject + "\r\n\r\nbody\r\n");
    CPOP3Connection other(m_log.Log());
    Open(other, dovecot, "anna", kPassword);
    int found = 0;
    ASSERT_TRUE(other.ListIMAP(found));
    // The other session flags its first mail and closes without an expunge, so the mail stays with
    // \Deleted set.
    ASSERT_TRUE(other.DeleteIMAP(1));
    other.Disconnect(MailboxProtocolIMAP, false);

    CPOP3Connection ours(m_log.Log());
    Open(ours, dovecot, "anna", kPassword);
    ASSERT_TRUE(ours.ListIMAP(found));
    ASSERT_TRUE(ours.DeleteIMAP(2));
    ours.Disconnect(MailboxProtocolIMAP, true);
    // Our expunge named only our UID, so the mail flagged by the other session is still there next
    // to the kept one.
    EXPECT_EQ(dovecot.MailCount("anna"), 2u);
    EXPECT_NE(m_log.AllText().find("UID EXPUNGE"), std::string::npos);
}

// A failed IMAP listing, fetch or flagging hands back what a refused POP3 command carries: the
// class of the answer, the result code of the matching POP3 step and the last response, or,
// where no answer came in time, that.
TEST(ImapCommandFailure, CarriesTheClassCodeAndResponseOfTheAnswer)
{
    using kvEmailFramework::ReplyClass;
    using Operation = std::function<platform::Result<void>(CPOP3Connection&)>;
    // The fetch and flag operations list first because they take positions from the listing; the
    // list operation fails at its own step.
    const Operation list = [](CPOP3Connection& imap) {
        int found = 0;
        return imap.ListIMAP(found);
    };
    const Operation fetch = [](CPOP3Connection& imap) {
        int found = 0;
        EXPECT_TRUE(imap.ListIMAP(found));
        CPOP3Buffer mail;
        return imap.RetrieveIMAP(1, mail);
    };
    const Operation flag = [](CPOP3Connection& imap) {
        int found = 0;
        EXPECT_TRUE(imap.ListIMAP(found));
        return imap.DeleteIMAP(1);
    };
    // The reply given here answers a004, the first command after the listing.
    const auto answered = [](const std::string& reply) {
        return ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Send(reply), ScriptedPeer::Hang()});
    };
    struct Case {
        const char* label;
        std::vector<Step> script;
        Operation operation;
        ReplyClass replyClass;
        int id;
        const char* response;
    };
    // Each case maps to the POP3 step it matches: LIST, RETR, RETR_RECEIVE_FAILED when no answer
    // came, and DELE. The response is the server's line without its line end, or the time-out
    // text.
    const Case cases[] = {
        {"listing refused for now",
         {ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), ScriptedPeer::ReadLine(),
          ScriptedPeer::Send("a001 OK LOGIN done\r\n"),
          ScriptedPeer::ReadLine(), ScriptedPeer::Send("* 2 EXISTS\r\na002 OK SELECT done\r\n"), ScriptedPeer::ReadLine(),
          ScriptedPeer::Send("a003 NO [UNAVAILABLE] try later\r\n"), ScriptedPeer::Hang()},
         list, ReplyClass::TemporaryFailure, IDS_POP3_UNEXPECTED_LIST, "a003 NO [UNAVAILABLE] try later"},
        {"fetch refused", answered("a004 NO [SERVERBUG] cannot read the mail\r\n"), fetch, ReplyClass::PermanentFailure,
         IDS_POP3_UNEXPECTED_RETR, "a004 NO [SERVERBUG] cannot read the mail"},
        {"fetch unanswered", ImapSelected({ScriptedPeer::ReadLine(), ScriptedPeer::Hang()}), fetch,
         ReplyClass::BrokenConnection, IDS_POP3_RETR_RECEIVE_FAILED, "no answer within the time-out"},
        {"flagging refused", answered("a004 NO [READ-ONLY] mailbox is read-only\r\n"), flag,
         ReplyClass::PermanentFailure, IDS_POP3_UNEXPECTED_DELE, "a004 NO [READ-ONLY] mailbox is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPeer peer(c.script);
        CapturedLog log;
        CPOP3Connection imap(log.Log());
        imap.m_dwTimeout = 300ms;
        imap.Connect("127.0.0.1", peer.Port(), "anna", "secret", false, false, MailboxProtocolIMAP);
        const platform::Result<void> outcome = c.operation(imap);
        // Asserted first, so Error() is read only from a failed Result.
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.Error().replyClass, c.replyClass);
        // The expected code is built from the facility string and the step's id with
        // MakePOP3ResultCode, the same way for every case.
        EXPECT_EQ(outcome.Error().replyCode, MakePOP3ResultCode(kPOP3FacilityString, c.id));
        EXPECT_EQ(outcome.Error().text, c.response);
        imap.FastDisconnect();
    }
}
