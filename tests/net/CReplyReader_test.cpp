// Reply reader over a real socket, fed by a scripted peer: the bounds on one line and on a literal.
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
        // of the line ends it.
        {"drip", "x", 20ms, "no complete line within 2 seconds"},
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
        EXPECT_EQ(reader.LineFault(), item.fault);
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
    EXPECT_TRUE(m_reader.LineFault().empty());
}

// The deadline belongs to one line: a long reply whose lines keep coming is never cut off.
// 60 lines 40 ms apart take 2.4 s, more than the 2 s (four time-outs) one line gets; each line
// still comes well within the time-out on a busy machine.
TEST_F(ReplyReaderTest, SlowButSteadyLinesOutlastTheDeadlineOfOneLine)
{
    ScriptedPeer peer({ScriptedPeer::Drip("line\r\n", 40ms)});
    Attach(peer, 500ms);
    for (int n = 0; n < 60; ++n) {
        std::string line;
        ASSERT_EQ(m_reader.ReadLine(line), ReadStatus::Ok) << "line " << n << ": " << m_reader.LineFault();
        EXPECT_EQ(line, "line\r\n");
    }
}

// A literal gets the time its announced size takes at the slowest fair rate on top of the few
// time-outs of a line: here 2 s + 4096 bytes at 4 KiB/s. Each byte comes well within the
// time-out (a busy machine may hold the peer back for a while), so only that deadline ends
// the read.
TEST_F(ReplyReaderTest, LiteralDrippedFarBelowTheFairRateFailsAtItsDeadline)
{
    ScriptedPeer peer({ScriptedPeer::Drip("x", 20ms)});
    Attach(peer, 500ms);
    std::string literal;
    EXPECT_EQ(m_reader.ReadExact(4096, literal), ReadStatus::TimedOut);
    EXPECT_EQ(m_reader.LineFault(), "no complete literal of 4096 bytes within 3 seconds");
    EXPECT_LT(literal.size(), 4096u);
    EXPECT_TRUE(m_reader.Unread().empty());
}

// 48 KiB in 1 KiB pieces 50 ms apart take 2.4 s, more than the 2 s one line would get, yet
// stay well within the deadline their size earns; each piece comes well within the time-out on
// a busy machine too.
TEST_F(ReplyReaderTest, LiteralArrivingSteadilyInPiecesArrivesWhole)
{
    ScriptedPeer peer({ScriptedPeer::Drip(std::string(1024, 'y'), 50ms)});
    Attach(peer, 500ms);
    std::string literal = "kept ";
    ASSERT_EQ(m_reader.ReadExact(48 * 1024, literal), ReadStatus::Ok) << m_reader.LineFault();
    EXPECT_EQ(literal, "kept " + std::string(48 * 1024, 'y'));
    EXPECT_TRUE(m_reader.LineFault().empty());
}

TEST_F(ReplyReaderTest, PeerSilentInsideALiteralIsAPlainTimeOut)
{
    ScriptedPeer peer({ScriptedPeer::Send("Subj"), ScriptedPeer::Hang()});
    Attach(peer, 100ms);
    std::string literal;
    EXPECT_EQ(m_reader.ReadExact(100, literal), ReadStatus::TimedOut);
    EXPECT_TRUE(m_reader.LineFault().empty());
    EXPECT_EQ(literal, "Subj");
}

TEST_F(ReplyReaderTest, SilentPeerIsAPlainTimeOutWithThePartialLineKept)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK par"), ScriptedPeer::Hang()});
    Attach(peer, 100ms);
    std::string line;
    EXPECT_EQ(m_reader.ReadLine(line), ReadStatus::TimedOut);
    EXPECT_TRUE(m_reader.LineFault().empty());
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
