// Reply reader over a real socket, fed by a scripted peer: the bound on one line and the
// deadline of a whole reply.
#include <gtest/gtest.h>

#include "net/CReplyReader.h"
#include "net/CWSocket.h"
#include "peers/ScriptedPeer.h"

using kvEmailFramework::CReplyReader;
using kvEmailFramework::CWSocket;
using kvEmailFramework::ReadStatus;
using testsupport::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

class ReplyReaderTest : public ::testing::Test {
protected:
    void Attach(ScriptedPeer& peer, std::chrono::milliseconds timeout)
    {
        m_socket.ConnectWithTimeout("127.0.0.1", peer.Port(), 5s);
        m_reader.Attach(&m_socket, timeout);
    }
    CWSocket m_socket;
    CReplyReader m_reader;
};

struct EndlessLineCase {
    const char* name;
    std::string bytes;
    std::chrono::milliseconds every;
    std::string fault;
};

TEST_F(ReplyReaderTest, PeerThatNeverEndsItsLineFailsInsteadOfHangingOrGrowing)
{
    const EndlessLineCase cases[] = {
        // Each byte comes well within the time-out, on a busy machine too, so only the deadline
        // of the reply ends it.
        {"drip", "x", 20ms, "reply too slow: less than 4096 bytes a second after a grace of 1 seconds"},
        {"endless", std::string(65536, 'x'), 0ms, "reply line longer than 1048576 bytes"},
    };
    for (const EndlessLineCase& item : cases) {
        SCOPED_TRACE(item.name);
        ScriptedPeer peer({ScriptedPeer::Send("+OK first\r\n"), ScriptedPeer::Drip(item.bytes, item.every)});
        CWSocket socket;
        socket.ConnectWithTimeout("127.0.0.1", peer.Port(), 5s);
        CReplyReader reader;
        reader.Attach(&socket, 500ms);
        std::string line;
        ASSERT_EQ(reader.ReadLine(line), ReadStatus::Ok);
        EXPECT_EQ(line, "+OK first\r\n");
        EXPECT_EQ(reader.ReadLine(line), ReadStatus::TimedOut);
        EXPECT_EQ(reader.Fault(), item.fault);
        EXPECT_TRUE(reader.Unread().empty());
        EXPECT_EQ(line, "+OK first\r\n");
    }
}

TEST_F(ReplyReaderTest, LineOfTheFullLengthIsReadWhole)
{
    const std::string longest = std::string(CReplyReader::kMaxLineLength - 2, 'a') + "\r\n";
    ScriptedPeer peer({ScriptedPeer::Send(longest + "next\r\n"), ScriptedPeer::Hang()});
    Attach(peer, 5s);
    std::string line;
    ASSERT_EQ(m_reader.ReadLine(line), ReadStatus::Ok);
    EXPECT_EQ(line, longest);
    line.clear();
    ASSERT_EQ(m_reader.ReadLine(line), ReadStatus::Ok);
    EXPECT_EQ(line, "next\r\n");
    EXPECT_TRUE(m_reader.Fault().empty());
}

// A reply that keeps up the floor rate is never cut off, however long it takes: 60 lines of
// 1 KiB 40 ms apart take 2.4 s, more than the 1 s grace, at some 25 KiB/s. Each line comes well
// within the time-out on a busy machine too.
TEST_F(ReplyReaderTest, ReplyKeepingUpTheFloorRateOutlastsItsGrace)
{
    const std::string kiloLine = std::string(1022, 'l') + "\r\n";
    ScriptedPeer peer({ScriptedPeer::Drip(kiloLine, 40ms)});
    Attach(peer, 500ms);
    for (int n = 0; n < 60; ++n) {
        std::string line;
        ASSERT_EQ(m_reader.ReadLine(line), ReadStatus::Ok) << "line " << n << ": " << m_reader.Fault();
        EXPECT_EQ(line, kiloLine);
    }
}

// Fault guarded: a server that sent a short line a second held a reply, and the session, for
// as long as it liked: each wait had its time-out, nothing bounded the whole reply. Lines 100
// ms apart (some 60 bytes a second) come in replies of three, each far within its 2 s grace
// and all of them together past it: each reply (BeginReply, as after a command) has a
// deadline of its own. The reply that goes on with them is cut at its deadline, whole lines
// or not.
TEST_F(ReplyReaderTest, ReplyTrickledBelowTheFloorRateEndsAtItsDeadline)
{
    ScriptedPeer peer({ScriptedPeer::Drip("* OK\r\n", 100ms)});
    Attach(peer, 1s);
    for (int reply = 0; reply < 10; ++reply) {
        m_reader.BeginReply();
        for (int n = 0; n < 3; ++n) {
            std::string line;
            ASSERT_EQ(m_reader.ReadLine(line), ReadStatus::Ok) << "reply " << reply << ": " << m_reader.Fault();
        }
    }
    m_reader.BeginReply();
    ReadStatus status = ReadStatus::Ok;
    // Some 20 lines come before the deadline; a bound far past it, so the test ends either way.
    for (int n = 0; n < 1000 && status == ReadStatus::Ok; ++n) {
        std::string line;
        status = m_reader.ReadLine(line);
    }
    EXPECT_EQ(status, ReadStatus::TimedOut);
    EXPECT_EQ(m_reader.Fault(), "reply too slow: less than 4096 bytes a second after a grace of 2 seconds");
}

// A literal's count is announced to the reply's deadline: here 1 s of grace + 4096 bytes at
// 4 KiB/s. Each byte comes well within the time-out (a busy machine may hold the peer back for
// a while), so only that deadline ends the read.
TEST_F(ReplyReaderTest, LiteralDrippedFarBelowTheFairRateFailsAtItsDeadline)
{
    ScriptedPeer peer({ScriptedPeer::Drip("x", 20ms)});
    Attach(peer, 500ms);
    std::string literal;
    EXPECT_EQ(m_reader.ReadExact(4096, literal), ReadStatus::TimedOut);
    EXPECT_EQ(m_reader.Fault(), "reply too slow: less than 4096 bytes a second after a grace of 1 seconds");
    EXPECT_LT(literal.size(), 4096u);
    EXPECT_TRUE(m_reader.Unread().empty());
}

// 48 KiB in 1 KiB pieces 50 ms apart take 2.4 s, more than the 1 s grace, yet stay well within
// the deadline their announced size earns; each piece comes well within the time-out on a busy
// machine too.
TEST_F(ReplyReaderTest, LiteralArrivingSteadilyInPiecesArrivesWhole)
{
    ScriptedPeer peer({ScriptedPeer::Drip(std::string(1024, 'y'), 50ms)});
    Attach(peer, 500ms);
    std::string literal = "kept ";
    ASSERT_EQ(m_reader.ReadExact(48 * 1024, literal), ReadStatus::Ok) << m_reader.Fault();
    EXPECT_EQ(literal, "kept " + std::string(48 * 1024, 'y'));
    EXPECT_TRUE(m_reader.Fault().empty());
}

// A peer that falls silent within the first time-out of its reply is told by the plain
// time-out of the wait, not by the reply's deadline (whose grace is two time-outs).
TEST_F(ReplyReaderTest, PeerSilentInsideALiteralIsAPlainTimeOut)
{
    ScriptedPeer peer({ScriptedPeer::Send("Subj"), ScriptedPeer::Hang()});
    Attach(peer, 300ms);
    std::string literal;
    EXPECT_EQ(m_reader.ReadExact(100, literal), ReadStatus::TimedOut);
    EXPECT_TRUE(m_reader.Fault().empty());
    EXPECT_EQ(literal, "Subj");
}

TEST_F(ReplyReaderTest, SilentPeerIsAPlainTimeOutWithThePartialLineKept)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK par"), ScriptedPeer::Hang()});
    Attach(peer, 300ms);
    std::string line;
    EXPECT_EQ(m_reader.ReadLine(line), ReadStatus::TimedOut);
    EXPECT_TRUE(m_reader.Fault().empty());
    EXPECT_EQ(m_reader.Unread(), "+OK par");
}

TEST(WithoutLineEnd, DropsOnlyTheLineEndAtTheEnd)
{
    const std::pair<std::string, std::string> cases[] = {
        {"+OK ready\r\n", "+OK ready"}, {"250 ok\n", "250 ok"},   {"a\r\r\n", "a"},
        {"a\rb\nc\r\n", "a\rb\nc"},     {"no end", "no end"},     {"\r\n", ""},
        {"", ""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(kvEmailFramework::WithoutLineEnd(line), expected) << line;
}

}  // namespace
