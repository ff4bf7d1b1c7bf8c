// CReplyReader: buffered reading of protocol replies from an ILineChannel: whole lines up to
// their LF and exact byte counts (IMAP literals). Bytes are kept as they arrived. Every wait
// for the channel is limited by the time-out the owner sets; there is no limit for a whole
// reply, so a slow but steady server is never cut off. One line, though, is bounded: it may not
// exceed kMaxLineLength bytes and must be complete within kLineDeadlineFactor time-outs from the
// start of ReadLine, so a peer that drips bytes without a line end cannot hold a read (and its
// growing buffer) forever. A literal read by ReadExact gets the same few time-outs plus the time
// its announced size takes at kMinLiteralBytesPerSecond, so a big mail on a slow link still
// arrives but a peer dripping bytes inside it cannot stretch the read without end. Each bound
// ends the read as TimedOut with LineFault() telling which. One thread.
// Channel failures pass through (CWSocketException, CSSLException).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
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
    // The time-out limits each wait for the peer; a whole line gets a few of them, so a slow
    // link that delivers a long line steadily is not cut off.
    static constexpr int kLineDeadlineFactor = 4;
    // The slowest steady rate a literal may arrive at; 4 KiB/s is far below any working link.
    static constexpr double kMinLiteralBytesPerSecond = 4096;
    // The first piece ReadLineInPieces hands on holds at least this many bytes of a longer
    // line, so a caller can tell a line by its start (POP3's ".\r\n" end marker, a stuffed dot).
    static constexpr std::size_t kLineStartBytes = 3;

    void Attach(ILineChannel* channel, std::chrono::milliseconds timeout);
    // Forgets the channel and every byte not yet taken.
    void Detach();
    bool IsAttached() const { return m_channel != nullptr; }

    // Appends the next line, its line end included, to `line`. On time-out or close the bytes
    // of the unfinished line stay in Unread(). A line over kMaxLineLength or not complete by its
    // deadline gives TimedOut, drops its bytes and sets LineFault().
    ReadStatus ReadLine(std::string& line);
    // Why the last ReadLine or ReadExact broke off at its bound ("reply line longer than N bytes",
    // "no complete line within N seconds", "no complete literal of N bytes within N seconds");
    // empty after any other result.
    const std::string& LineFault() const { return m_lineFault; }
    // Appends exactly `count` bytes to `out`. Not complete by its deadline: TimedOut, the bytes
    // still buffered are dropped and LineFault() is set.
    ReadStatus ReadExact(std::size_t count, std::string& out);
    // The same, handing the bytes to `sink` in pieces as they arrive. A throwing sink ends the
    // read with its exception; the bytes handed on are gone and the reply is out of step.
    ReadStatus ReadExact(std::size_t count, const PieceSink& sink);
    // Mail data: hands the next line, its line end included, to `sink` in pieces as the bytes
    // arrive, so a line may have any length. Each kMaxLineLength bytes of it must arrive within
    // the deadline of a whole reply line (kLineDeadlineFactor time-outs). The first piece holds
    // the whole line or at least kLineStartBytes of it; the last ends with the line end. A
    // throwing sink ends the read as in ReadExact.
    ReadStatus ReadLineInPieces(const PieceSink& sink);
    // Bytes received but not taken yet.
    std::string_view Unread() const { return std::string_view(m_buffer).substr(m_start); }

private:
    struct Deadline {
        std::chrono::steady_clock::time_point at;
        std::chrono::milliseconds length;
    };
    static Deadline DeadlineIn(std::chrono::milliseconds length);
    ReadStatus Fill(std::chrono::milliseconds timeout);
    // One wait for the peer, cut short by `deadline`; "<missing> within N seconds" is the fault
    // when the deadline ends the read.
    ReadStatus FillBefore(const Deadline& deadline, std::string_view missing);
    ReadStatus BreakOff(std::string fault);
    void HandOn(std::size_t count, const PieceSink& sink);

    ILineChannel* m_channel = nullptr;
    std::chrono::milliseconds m_timeout{60000};
    std::string m_buffer;
    std::size_t m_start = 0;
    std::string m_lineFault;
};

}  // namespace kvEmailFramework
