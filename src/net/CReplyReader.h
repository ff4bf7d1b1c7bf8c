// CReplyReader: buffered reading of protocol replies from an ILineChannel: whole lines up to
// their LF and exact byte counts (IMAP literals). Bytes are kept as they arrived.
// Every wait for the channel is limited by the time-out the owner sets, and every reply as a
// whole by its deadline. A reply begins with BeginReply (the transport calls it when it opens
// and after each send); its clock starts with its first byte, so a server may think for a
// whole time-out before it answers. From that byte on the reply gets a grace of
// kReplyGraceFactor time-outs plus a second for every kMinBytesPerSecond bytes that arrived.
// Only what arrived counts: a size a server announces (a mail's listed size, a literal's count)
// earns no time, so a server cannot buy days with a size it made up and then trickle. A link
// that keeps that rate is never cut off, while a server that trickles a reply (a line a second,
// a byte at a time) cannot hold the session longer than its bytes earn. Two kinds of reply get
// more, as the protocols ask: a mail (ExpectMail: RETR, a FETCH of a whole mail) has a grace
// of at least the long-reply floor, and the reply to SMTP's end of data (ExpectLongReply, RFC
// 5321 4.5.3.2.6) may take up to that floor for each wait and is never cut before that floor
// from the moment it was asked for. The floor is 10 minutes (kLongReplyFloor); the environment
// variable SORVANE_LONG_REPLY_SECONDS lowers it, so tests need not wait it out. A session that
// must end by a time point of its own (EndWaitsBy) has no wait run past it, the floor included.
// One line may not exceed kMaxLineLength bytes, so a line without end cannot grow the buffer
// forever either. Each bound ends the read as TimedOut with Fault() telling which. One
// thread. Channel failures pass through (CWSocketException, CSSLException).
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
// A wait in seconds as a line shows it: "60", "1.5".
std::string WaitShown(std::chrono::milliseconds wait);

// `wait`, or what is left until `end` when that is less (never below zero); `wait` without an end.
std::chrono::milliseconds WaitUntilEnd(std::chrono::milliseconds wait,
                                       std::optional<std::chrono::steady_clock::time_point> end);

// Receives bytes of a line or literal as they arrive; may throw, which ends the read.
using PieceSink = std::function<void(std::string_view bytes)>;

// The deadline of one reply whose first byte came, as a value: from `firstByte` the reply has
// `grace` plus a second for every CReplyReader::kMinBytesPerSecond of the `bytes` that arrived;
// where `notBefore` is set it is never cut before that time point.
struct ReplyDeadline {
    std::chrono::steady_clock::time_point firstByte;
    std::uint64_t bytes = 0;
    std::chrono::milliseconds grace{0};
    std::optional<std::chrono::steady_clock::time_point> notBefore;

    // The time the reply has left at `now`, never below zero.
    std::chrono::milliseconds LeftAt(std::chrono::steady_clock::time_point now) const;
};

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
    // What a mail's reply and the reply to the end of data get at least (RFC 5321 4.5.3.2.6
    // asks for 10 minutes after the end of data: a server may scan the mail first).
    static constexpr std::chrono::minutes kLongReplyFloor{10};

    // kLongReplyFloor, or less where the environment variable SORVANE_LONG_REPLY_SECONDS names
    // fewer seconds (tests); it never raises the floor.
    static std::chrono::milliseconds LongReplyFloor();

    // Reads from `channel` from now on, each wait limited by `timeout`; what comes first is a
    // reply of its own (a greeting). The long-reply floor is read here.
    void Attach(ILineChannel* channel, std::chrono::milliseconds timeout);
    // Forgets the channel and every byte not yet taken.
    void Detach();
    bool IsAttached() const { return m_channel != nullptr; }

    // What arrives from now on is a new reply, with a deadline of its own (see above); bytes
    // already received but not taken count as its first.
    void BeginReply();
    // The current reply carries a mail: its grace is the larger of its usual grace and the
    // long-reply floor.
    void ExpectMail();
    // The current reply may be long in coming (the reply to SMTP's end of data): each wait for
    // it lasts up to the larger of the time-out and the long-reply floor, and it is not cut
    // before that floor from now.
    void ExpectLongReply();
    // No wait lasts past `end` from now on, whatever the reply (none: waits as above). Kept
    // until it is set again; Attach does not change it.
    void EndWaitsBy(std::optional<std::chrono::steady_clock::time_point> end) { m_end = end; }
    // How long one wait for the current reply may last, from now.
    std::chrono::milliseconds WaitLimit() const;

    // Appends the next line, its line end included, to `line`. On time-out or close the bytes
    // of the unfinished line stay in Unread(). A line over kMaxLineLength or a reply past its
    // deadline gives TimedOut, drops the bytes buffered and sets Fault().
    ReadStatus ReadLine(std::string& line);
    // Why the last read broke off at its bound ("reply line longer than N bytes", "reply too
    // slow: less than N bytes a second after a grace of N seconds"); empty after any other
    // result.
    const std::string& Fault() const { return m_fault; }
    // The last read broke off at the reply's deadline (the reply was too slow).
    bool TooSlow() const { return m_tooSlow; }
    // Appends exactly `count` bytes to `out`. Past the reply's deadline (which counts the bytes
    // as they arrive, not `count`): TimedOut, the bytes still buffered are dropped and Fault()
    // is set.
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
    // What the current reply is, for its bounds.
    enum class ReplyKind { Plain, Mail, Long };

    ReadStatus Fill(std::chrono::milliseconds timeout);
    // One wait for the peer, cut short by the reply's deadline once its clock runs.
    ReadStatus FillInReply();
    std::chrono::milliseconds Grace() const;
    ReplyDeadline Deadline() const;
    ReadStatus BreakOff(std::string fault, bool tooSlow = false);
    void HandOn(std::size_t count, const PieceSink& sink);

    ILineChannel* m_channel = nullptr;
    std::chrono::milliseconds m_timeout{60000};
    std::chrono::milliseconds m_longReplyFloor{kLongReplyFloor};
    std::string m_buffer;
    std::size_t m_start = 0;
    std::string m_fault;
    bool m_tooSlow = false;
    // The current reply: its kind, when it was asked for, when its first byte came (none yet:
    // empty) and the bytes it brought, counted from its start.
    ReplyKind m_replyKind = ReplyKind::Plain;
    std::chrono::steady_clock::time_point m_replyAsked;
    std::optional<std::chrono::steady_clock::time_point> m_replyStart;
    std::uint64_t m_replyBytes = 0;
    std::optional<std::chrono::steady_clock::time_point> m_end;
};

}  // namespace kvEmailFramework
