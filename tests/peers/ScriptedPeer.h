// A TCP peer on 127.0.0.1 that plays a fixed script to the first client that connects, for
// the faults real servers never make: cut replies, bad greetings, silence, dropped
// connections, replies split across reads, replies that quote what the client sent. Runs the script on a thread of its own; the
// destructor ends it (a Hang step included) and joins the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class ScriptedPeer {
public:
    struct Step {
        enum class Kind { Send, ReadLine, Quote, Pause, Hang, Drip, Trickle, Close } kind;
        std::string text;
        std::chrono::milliseconds pause{0};
        std::string after = {};
        std::size_t piece = 0;
    };
    static Step Send(std::string bytes) { return {Step::Kind::Send, std::move(bytes)}; }
    // Reads one line from the client (kept for ReceivedLines).
    static Step ReadLine() { return {Step::Kind::ReadLine, {}}; }
    // Reads one line (kept) and answers `before`, the line as it came (without CR LF), `after`:
    // a server that quotes what it was sent.
    static Step Quote(std::string before, std::string after)
    {
        return {Step::Kind::Quote, std::move(before), {}, std::move(after)};
    }
    // Lets the bytes sent so far arrive on their own before the next step.
    static Step Pause(std::chrono::milliseconds time) { return {Step::Kind::Pause, {}, time}; }
    // Reads and keeps lines, answering nothing, until the client closes or the peer dies.
    static Step Hang() { return {Step::Kind::Hang, {}}; }
    // Sends `bytes` again and again, one `every` apart (0: as fast as the client takes them),
    // until the client closes or the peer is ended. The bytes may be cut anywhere.
    static Step Drip(std::string bytes, std::chrono::milliseconds every)
    {
        return {Step::Kind::Drip, std::move(bytes), every};
    }
    // Sends `bytes` once, in pieces of `piece` bytes one `every` apart (a slow link), then goes
    // on with the script.
    static Step Trickle(std::string bytes, std::size_t piece, std::chrono::milliseconds every)
    {
        return {Step::Kind::Trickle, std::move(bytes), every, {}, piece};
    }
    static Step Close() { return {Step::Kind::Close, {}}; }

    explicit ScriptedPeer(std::vector<Step> script);
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;
    ~ScriptedPeer();

    int Port() const { return m_port; }
    // The lines the client sent so far, without their CR LF.
    std::vector<std::string> ReceivedLines() const;
    // The client closed the scripted connection while a step waited for its lines.
    bool ClientClosed() const { return m_clientClosed; }
    // Another connection came in while a step waited for the client's lines on the scripted
    // one, before the client closed it (it is never served): a client that opened a second
    // session before it ended the first.
    bool ConnectedAgainWhileOpen() const { return m_connectedAgainWhileOpen; }

private:
    void Run(std::vector<Step> script);
    bool ReadOneLine(int connection, std::string& pending);
    void Drip(int connection, const Step& step);
    bool Trickle(int connection, const Step& step);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_clientClosed{false};
    std::atomic<bool> m_connectedAgainWhileOpen{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_thread;
};

}  // namespace testsupport
