/*
 * Exercises CWSocket against local peers: connect failures (refused, timed out, unresolvable),
 * connecting by a name with several addresses, the three outcomes of Receive, and use of a socket
 * that is closed.
 */
#include "net/CWSocket.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "net/CWSocketException.h"
#include "peers/FullListener.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"

using kvEmailFramework::CWSocket;
using kvEmailFramework::CWSocketException;
using kvEmailFramework::ReceiveStatus;
using testsupport::FullListener;
using testsupport::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

// Returns the error code of the CWSocketException the connect throws, or 0 if it succeeded, and
// checks that a failed connect leaves the socket closed.
int ConnectError(const std::string& host, int port, std::chrono::milliseconds timeout)
{
    CWSocket socket;
    try {
        socket.ConnectWithTimeout(host, port, timeout);
    } catch (const CWSocketException& failure) {
        EXPECT_FALSE(socket.IsOpen());
        return failure.ErrorCode();
    }
    return 0;
}

}  // namespace

TEST(CWSocket, RefusedConnectionReportsTheRefusalWithoutWaitingForTheTimeOut)
{
    // With a 60 s timeout, a refusal that waited for the timeout would make this test take a
    // minute.
    EXPECT_EQ(ConnectError("127.0.0.1", testsupport::ClosedTcpPort(), 60s), ECONNREFUSED);
}

TEST(CWSocket, ServerThatNeverAnswersTheConnectRunsIntoTheTimeOut)
{
    FullListener listener;
    // The full listener drops the SYN, so nothing but the 300 ms timeout ends the attempt.
    EXPECT_EQ(ConnectError("127.0.0.1", listener.Port(), 300ms), ETIMEDOUT);
}

TEST(CWSocket, HostThatDoesNotResolveFailsBeforeConnecting)
{
    CWSocket socket;
    try {
        socket.ConnectWithTimeout("", 110, 1s);
        FAIL() << "connected to an empty host name";
    } catch (const CWSocketException& failure) {
        EXPECT_NE(failure.GetErrorText().find("cannot resolve host"), std::string::npos);
    }
}

// "localhost" may resolve to ::1 first while the server listens on IPv4 only.
TEST(CWSocket, EveryAddressOfANameIsTriedNotOnlyTheFirst)
{
    ScriptedPeer peer({ScriptedPeer::Send("hello\r\n")});
    CWSocket socket;
    socket.ConnectWithTimeout("localhost", peer.Port(), 5s);
    char buffer[16];
    const auto result = socket.Receive(buffer, sizeof buffer, 5s);
    ASSERT_EQ(result.status, ReceiveStatus::Data);
    EXPECT_EQ(std::string(buffer, result.size), "hello\r\n");
}

TEST(CWSocket, ReceiveTellsDataTimeOutAndOrderlyClose)
{
    // The peer sends "one", then waits for a line before closing, so the second Receive finds
    // nothing and times out.
    ScriptedPeer peer({ScriptedPeer::Send("one"), ScriptedPeer::ReadLine(), ScriptedPeer::Close()});
    CWSocket socket;
    socket.ConnectWithTimeout("127.0.0.1", peer.Port(), 5s);
    char buffer[16];
    auto result = socket.Receive(buffer, sizeof buffer, 5s);
    EXPECT_EQ(result.status, ReceiveStatus::Data);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 100ms).status, ReceiveStatus::TimedOut);
    socket.Send("bye\r\n", 5s);
    // Once the peer has read "bye" it closes, which Receive reports as Closed rather than as data
    // of size 0.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 5s).status, ReceiveStatus::Closed);
    EXPECT_EQ(peer.ReceivedLines(), std::vector<std::string>{"bye"});
}

TEST(CWSocket, CloseIsIdempotentAndSendWithoutConnectionThrows)
{
    CWSocket socket;
    socket.Close();
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_THROW(socket.Send("x", 1s), CWSocketException);
    // With no open socket, waiting for input returns false instead of throwing.
    EXPECT_FALSE(socket.WaitReadable(0ms));
}
