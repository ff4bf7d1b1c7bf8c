// CReplyReader: buffered reading of protocol replies from an ILineChannel: whole lines up to
// their LF and exact byte counts (IMAP literals). Bytes are kept as they arrived.
// Every wait for the channel is limited by the time-out the owner sets, and every reply as a
// whole by its deadline. A reply begins with BeginReply (the transport calls it when it opens
// and after each send); its clock starts with its first byte, so a server may think for a
// whole time-out before it answers. From that byte on the reply gets a grace of
// kReplyGraceFactor time-outs plus the time its bytes take at kMinBytesPerSecond, counting at
// least the bytes announced for it (ExpectReplyBytes: a mail's listed size; ReadExact: a
// literal's count). So a slow link that keeps that rate is never cut off, while a server that
// trickles a reply (a line a second, a byte at a time) cannot hold the session longer than
// its bytes earn. One line may not exceed kMaxLineLength bytes, so a line without end cannot
// grow the buffer forever either. Each bound ends the read as TimedOut with Fault() telling
// which. One thread. Channel failures pass through (CWSocketException, CSSLException).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/ILineChannel.h"

namespace kvEmailFramework {

enum class ReadStatus { Ok, TimedOut, Closed };

// `line` without the CR and LF bytes at its end.
inline std::string_view WithoutLineEnd(std::string_view line)
{
    return line.substr(0, line.find_last_not_of("\r\n") + 1);
}

// `text` for one log line: its line end dropped, every other CR and LF shown as "\r" and
// "\n", so a server's reply cannot start log lines of its own.
std::string LoggableText(std::string_view text);
// The same, keeping one LF when `text` ends with a line end (log texts that end with "\n").
std::string LoggableLine(std::string_view text);

// Receives bytes of a line or literal as they arrive; may throw, which ends the read.
using PieceSink = std::function<void(std::string_view bytes)>;

class CReplyReader {
public:
    // Far above any server reply or mail line seen in practice (RFC 5322 allows 998), yet a cap
    // on what one unfinished line may hold in memory.
    static constexpr std::size_t kMaxLineLength = 1024 * 1024;
    // A reply's grace in time-outs: one for it to flow, one more so that a server that stops
    // within the first is told by the plain time-out of the wait, not by the rate.
    static constexpr int kReplyGraceFactor = 2;
    // The slowest steady rate a reply may arrive at after its grace; 4 KiB/s is far below any
    // working link.
    static constexpr double kMinBytesPerSecond = 4096;
    // The first piece ReadLineInPieces hands on holds at least this many bytes of a longer
    // line, so a caller can tell a line by its start (POP3's ".\r\n" end marker, a stuffed dot).
    static constexpr std::size_t kLineStartBytes = 3;

    // Reads from `channel` from now on, each wait limited by `timeout`; what comes first is a
    // reply of its own (a greeting).
    void Attach(ILineChannel* channel, std::chrono::milliseconds timeout);
    // Forgets the channel and every byte not yet taken.
    void Detach();
    bool IsAttached() const { return m_channel != nullptr; }

    // What arrives from now on is a new reply, with a deadline of its own (see above); bytes
    // already received but not taken count as its first.
    void BeginReply();
    // The current reply is to bring `count` more bytes than it has so far (a mail's listed
    // size): its deadline counts them even before they arrive.
    void ExpectReplyBytes(std::uint64_t count);

    // Appends the next line, its line end included, to `line`. On time-out or close the bytes
    // of the unfinished line stay in Unread(). A line over kMaxLineLength or a reply past its
    // deadline gives TimedOut, drops the bytes buffered and sets Fault().
    ReadStatus ReadLine(std::string& line);
    // Why the last read broke off at its bound ("reply line longer than N bytes", "reply too
    // slow: less than N bytes a second after a grace of N seconds"); empty after any other
    // result.
    const std::string& Fault() const { return m_fault; }
    // Appends exactly `count` bytes to `out`; the reply's deadline counts them from the start
    // (ExpectReplyBytes). Past that deadline: TimedOut, the bytes still buffered are dropped
    // and Fault() is set.
    ReadStatus ReadExact(std::size_t count, std::string& out);
    // The same, handing the bytes to `sink` in pieces as they arrive. A throwing sink ends the
    // read with its exception; the bytes handed on are gone and the reply is out of step.
    ReadStatus ReadExact(std::size_t count, const PieceSink& sink);
    // Mail data: hands the next line, its line end included, to `sink` in pieces as the bytes
    // arrive, so a line may have any length; only the reply's deadline bounds it. The first
    // piece holds the whole line or at least kLineStartBytes of it; the last ends with the
    // line end. A throwing sink ends the read as in ReadExact.
    ReadStatus ReadLineInPieces(const PieceSink& sink);
    // Bytes received but not taken yet.
    std::string_view Unread() const { return std::string_view(m_buffer).substr(m_start); }

private:
    ReadStatus Fill(std::chrono::milliseconds timeout);
    // One wait for the peer, cut short by the reply's deadline once its clock runs.
    ReadStatus FillInReply();
    std::chrono::milliseconds ReplyTimeLeft() const;
    ReadStatus BreakOff(std::string fault);
    void HandOn(std::size_t count, const PieceSink& sink);

    ILineChannel* m_channel = nullptr;
    std::chrono::milliseconds m_timeout{60000};
    std::string m_buffer;
    std::size_t m_start = 0;
    std::string m_fault;
    // The current reply: when its first byte came (none yet: empty), the bytes it brought and
    // the bytes announced for it, both counted from its start.
    std::optional<std::chrono::steady_clock::time_point> m_replyStart;
    std::uint64_t m_replyBytes = 0;
    std::uint64_t m_replyExpected = 0;
};

}  // namespace kvEmailFramework
