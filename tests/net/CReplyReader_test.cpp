// Reply reader over a real socket, fed by a scripted peer: the bound on one line and the
// deadline of a whole reply; and the deadline's arithmetic on computed time points.
#include <gtest/gtest.h>

#include <optional>

#include "net/CReplyReader.h"
#include "net/CWSocket.h"
#include "peers/ScriptedPeer.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"

using kvEmailFramework::CReplyReader;
using kvEmailFramework::CWSocket;
using kvEmailFramework::ReadStatus;
using kvEmailFramework::ReplyDeadline;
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

// A literal's count earns its reply no time: 1 s of grace and the bytes that came, whatever
// count was asked for. Each byte comes well within the time-out (a busy machine may hold the
// peer back for a while), so only that deadline ends the read.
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
// the deadline their bytes earn (some 20 KiB/s); each piece comes well within the time-out on a
// busy machine too.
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

// Fault guarded: a mail's reply had a grace of two time-outs only once its announced size was
// used up; with nothing announced it is now the long-reply floor (lowered here to 3 s), which
// the fault names.
TEST_F(ReplyReaderTest, MailTrickledBelowTheFloorRateIsCutAfterTheLongFloor)
{
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", "3");
    ScriptedPeer peer({ScriptedPeer::Send("+OK\r\n"), ScriptedPeer::Drip("x", 20ms)});
    Attach(peer, 500ms);
    m_reader.ExpectMail();
    std::string mail;
    EXPECT_EQ(m_reader.ReadExact(1u << 30, mail), ReadStatus::TimedOut);
    EXPECT_EQ(m_reader.Fault(), "reply too slow: less than 4096 bytes a second after a grace of 3 seconds");
}

// The reply to SMTP's end of data may be long in coming (RFC 5321 4.5.3.2.6): its first byte
// after a pause of 1 s, many times the 100 ms time-out, is still its reply, within the long
// floor (lowered here to 30 s).
TEST_F(ReplyReaderTest, LongReplyWaitsUpToTheFloorForItsFirstByte)
{
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", "30");
    ScriptedPeer peer({ScriptedPeer::Pause(1s), ScriptedPeer::Send("250 ok\r\n"), ScriptedPeer::Hang()});
    Attach(peer, 100ms);
    m_reader.ExpectLongReply();
    EXPECT_EQ(m_reader.WaitLimit(), 30s);
    std::string line;
    EXPECT_EQ(m_reader.ReadLine(line), ReadStatus::Ok) << m_reader.Fault();
    EXPECT_EQ(line, "250 ok\r\n");
    m_reader.BeginReply();
    EXPECT_EQ(m_reader.WaitLimit(), 100ms) << "the next reply waits as any does";
}

TEST(LongReplyFloor, IsTenMinutesUnlessTheEnvironmentLowersIt)
{
    const std::pair<const char*, std::chrono::milliseconds> cases[] = {
        {nullptr, 10min}, {"5", 5s}, {"0", 0s}, {"3600", 10min}, {"-4", 10min}, {"2x", 10min}, {"", 10min},
    };
    for (const auto& [value, floor] : cases) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        const testsupport::ScopedEnv set("SORVANE_LONG_REPLY_SECONDS", value);
        EXPECT_EQ(CReplyReader::LongReplyFloor(), floor);
    }
}

// --- the deadline's arithmetic on computed time points ---

using Clock = std::chrono::steady_clock;

Clock::time_point At(double seconds)
{
    return Clock::time_point() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A reply of `size` bytes arriving at `rate` bytes a second in pieces of `piece` bytes, its
// first piece at time 0; the deadline counts the bytes as they come. When the read waiting
// for a piece meets the deadline first: the time it is cut at; none when every byte came in
// time.
std::optional<double> CutAfter(ReplyDeadline deadline, double size, double piece, double rate)
{
    deadline.firstByte = At(0);
    for (double arrived = piece; arrived < size; arrived += piece) {
        deadline.bytes = static_cast<std::uint64_t>(arrived);
        const double now = (arrived - piece) / rate;
        const double cut = now + std::chrono::duration<double>(deadline.LeftAt(At(now))).count();
        if (cut < arrived / rate)
            return cut;
    }
    return std::nullopt;
}

struct LinkCase {
    const char* label;
    double size;
    double rate;
    double piece;
    std::chrono::milliseconds grace;
    // The reply is cut within two seconds after this many seconds of flowing (its grace, then
    // what its bytes earned); none: never cut.
    std::optional<double> cutAfter;
};

const LinkCase kLinkCases[] = {
    // A link at 4 KB/s or more is never cut, however small the grace (two time-outs of 1 s).
    {"TwoMegabytesAt64KBps", 2e6, 64 * 1024, 16384, 2s, std::nullopt},
    {"TwentyMegabytesAt60KBps", 20e6, 60 * 1024, 16384, 2s, std::nullopt},
    {"OneMegabyteAtTheFloorRate", 1 << 20, 4096, 16384, 2s, std::nullopt},
    // A mail's reply (a grace of the 10-minute long-reply floor) trickled at 3 bytes a second,
    // which would run 2,000,000,000 bytes: the few bytes that came earn next to nothing, so it is
    // cut soon after its grace. The deadline has no input for a size a server announces; that a
    // listed size earns no time is guarded where the size is known: CPOP3Commands_test's row
    // TrickledMailListedHuge and the batch row Pop3ServerListsAHugeMailAndTricklesIt.
    {"MailListedHugeTrickledAt3BytesASecond", 2e9, 3, 3, 10min, 600},
    {"PlainReplyTrickledAt60BytesASecond", 1 << 20, 60, 60, 120s, 120},
};

class ReplyDeadlineOfALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ReplyDeadlineOfALink, CountsOnlyTheBytesThatCame)
{
    const LinkCase& c = GetParam();
    const std::optional<double> cut = CutAfter(ReplyDeadline{{}, 0, c.grace, std::nullopt}, c.size, c.piece, c.rate);
    ASSERT_EQ(cut.has_value(), c.cutAfter.has_value()) << (cut ? *cut : 0.0);
    if (cut) {
        EXPECT_GE(*cut, *c.cutAfter);
        EXPECT_LT(*cut, *c.cutAfter + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplyDeadlineOfALink, ::testing::ValuesIn(kLinkCases), testsupport::ByLabel());

// The end of data's reply has 10 minutes from the moment the end of data went, whenever its
// first byte comes; one that begins late still gets its grace from that byte.
TEST(ReplyDeadlineOfTheEndOfData, IsNeverCutBeforeItsFloor)
{
    const ReplyDeadline early{At(5), 40, 120s, At(600)};
    EXPECT_EQ(early.LeftAt(At(300)), 300s);
    EXPECT_EQ(early.LeftAt(At(599)), 1s);
    EXPECT_EQ(early.LeftAt(At(601)), 0s);
    const ReplyDeadline late{At(590), 0, 120s, At(600)};
    EXPECT_EQ(late.LeftAt(At(700)), 10s);
    EXPECT_EQ(late.LeftAt(At(711)), 0s);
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
