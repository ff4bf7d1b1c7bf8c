#include "net/CReplyReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Invariant.h"
#include "util/Text.h"

namespace kvEmailFramework {
namespace {
constexpr std::size_t kChunkSize = 16384;
}  // namespace

std::string WaitShown(std::chrono::milliseconds wait)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

std::string LoggableText(std::string_view text)
{
    return util::EscapeLineBreaks(WithoutLineEnd(text));
}

std::string LoggableLine(std::string_view text)
{
    const bool ended = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    return LoggableText(text) + (ended ? "\n" : "");
}

std::chrono::milliseconds WaitUntilEnd(std::chrono::milliseconds wait,
                                       std::optional<std::chrono::steady_clock::time_point> end)
{
    return end ? std::min(wait, Remaining(*end)) : wait;
}

std::chrono::milliseconds ReplyDeadline::LeftAt(std::chrono::steady_clock::time_point now) const
{
    using Seconds = std::chrono::duration<double>;
    const double allowed = Seconds(grace).count() + static_cast<double>(bytes) / CReplyReader::kMinBytesPerSecond;
    const double spent = Seconds(now - firstByte).count();
    double left = allowed - spent;
    if (notBefore)
        left = std::max(left, Seconds(*notBefore - now).count());
    // A time-out past any real run gives a deadline past any real run, not an overflow.
    return std::chrono::milliseconds(static_cast<long long>(std::clamp(left, 0.0, 1e15) * 1000));
}

std::chrono::milliseconds CReplyReader::LongReplyFloor()
{
    const std::chrono::milliseconds floor = kLongReplyFloor;
    const char* text = std::getenv("SORVANE_LONG_REPLY_SECONDS");
    if (text == nullptr)
        return floor;
    long long seconds = 0;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, seconds);
    if (parsed.ec != std::errc() || parsed.ptr != end || seconds < 0)
        return floor;
    return std::min(floor, std::chrono::milliseconds(std::chrono::seconds(seconds)));
}

void CReplyReader::Attach(ILineChannel* channel, std::chrono::milliseconds timeout)
{
    Detach();
    m_channel = channel;
    m_timeout = timeout;
    m_longReplyFloor = LongReplyFloor();
    BeginReply();
}

void CReplyReader::Detach()
{
    m_channel = nullptr;
    m_buffer.clear();
    m_start = 0;
    m_fault.clear();
    m_tooSlow = false;
}

void CReplyReader::BeginReply()
{
    m_replyKind = ReplyKind::Plain;
    m_replyAsked = std::chrono::steady_clock::now();
    m_replyBytes = Unread().size();
    m_replyStart.reset();
    if (m_replyBytes > 0)
        m_replyStart = m_replyAsked;
}

void CReplyReader::ExpectMail() { m_replyKind = ReplyKind::Mail; }

void CReplyReader::ExpectLongReply()
{
    m_replyKind = ReplyKind::Long;
    m_replyAsked = std::chrono::steady_clock::now();
}

std::chrono::milliseconds CReplyReader::WaitLimit() const
{
    return WaitUntilEnd(m_replyKind == ReplyKind::Long ? std::max(m_timeout, m_longReplyFloor) : m_timeout, m_end);
}

ReadStatus CReplyReader::Fill(std::chrono::milliseconds timeout)
{
    INVARIANT(m_channel != nullptr);
    // Drop what was taken before growing the buffer, so a long mail does not keep it all twice.
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > kChunkSize * 4) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    const std::size_t oldSize = m_buffer.size();
    m_buffer.resize(oldSize + kChunkSize);
    ReceiveResult result;
    try {
        result = m_channel->Receive(m_buffer.data() + oldSize, kChunkSize, timeout);
    } catch (...) {
        m_buffer.resize(oldSize);
        throw;
    }
    m_buffer.resize(oldSize + result.size);
    if (result.size > 0 && !m_replyStart)
        m_replyStart = std::chrono::steady_clock::now();
    m_replyBytes += result.size;
    if (result.status == ReceiveStatus::Closed)
        return ReadStatus::Closed;
    return result.status == ReceiveStatus::Data ? ReadStatus::Ok : ReadStatus::TimedOut;
}

ReadStatus CReplyReader::ReadLine(std::string& line)
{
    m_fault.clear();
    m_tooSlow = false;
    std::size_t searched = m_start;
    for (;;) {
        const std::size_t end = m_buffer.find('\n', searched);
        const std::size_t lineLength = (end == std::string::npos ? m_buffer.size() : end + 1) - m_start;
        if (lineLength > kMaxLineLength)
            return BreakOff("reply line longer than " + std::to_string(kMaxLineLength) + " bytes");
        if (end != std::string::npos) {
            line.append(m_buffer, m_start, end + 1 - m_start);
            m_start = end + 1;
            return ReadStatus::Ok;
        }
        const ReadStatus status = FillInReply();
        if (status != ReadStatus::Ok)
            return status;
        searched = m_start + lineLength;
    }
}

ReadStatus CReplyReader::ReadExact(std::size_t count, std::string& out)
{
    return ReadExact(count, [&out](std::string_view bytes) { out.append(bytes); });
}

ReadStatus CReplyReader::ReadExact(std::size_t count, const PieceSink& sink)
{
    m_fault.clear();
    m_tooSlow = false;
    while (count > 0) {
        if (m_start == m_buffer.size()) {
            const ReadStatus status = FillInReply();
            if (status != ReadStatus::Ok)
                return status;
        }
        const std::size_t take = std::min(count, m_buffer.size() - m_start);
        count -= take;
        HandOn(take, sink);
    }
    return ReadStatus::Ok;
}

ReadStatus CReplyReader::ReadLineInPieces(const PieceSink& sink)
{
    m_fault.clear();
    m_tooSlow = false;
    bool atLineStart = true;
    for (;;) {
        const std::size_t end = m_buffer.find('\n', m_start);
        const std::size_t available = (end == std::string::npos ? m_buffer.size() : end + 1) - m_start;
        if (end != std::string::npos || available >= (atLineStart ? kLineStartBytes : 1)) {
            atLineStart = false;
            HandOn(available, sink);
            if (end != std::string::npos)
                return ReadStatus::Ok;
        }
        const ReadStatus status = FillInReply();
        if (status != ReadStatus::Ok)
            return status;
    }
}

// Takes `count` buffered bytes before the sink sees them, so a sink that throws leaves the
// reader consistent. The view stays valid until the next Fill, which comes after the sink.
void CReplyReader::HandOn(std::size_t count, const PieceSink& sink)
{
    const std::string_view bytes(m_buffer.data() + m_start, count);
    m_start += count;
    sink(bytes);
}

// A mail may be long on a slow link and is worth the wait; the end of data's reply has its
// floor from the moment it was asked for instead (ExpectLongReply).
std::chrono::milliseconds CReplyReader::Grace() const
{
    const std::chrono::milliseconds grace = m_timeout * kReplyGraceFactor;
    return m_replyKind == ReplyKind::Mail ? std::max(grace, m_longReplyFloor) : grace;
}

ReplyDeadline CReplyReader::Deadline() const
{
    ReplyDeadline deadline{*m_replyStart, m_replyBytes, Grace(), std::nullopt};
    if (m_replyKind == ReplyKind::Long)
        deadline.notBefore = m_replyAsked + m_longReplyFloor;
    return deadline;
}

// Before its first byte a reply waits as any wait does; after it, a wait shortened by the
// deadline that brings nothing ends the read at its bound, while a full wait of silence before
// that stays a plain time-out.
ReadStatus CReplyReader::FillInReply()
{
    const std::chrono::milliseconds wait = WaitLimit();
    if (!m_replyStart)
        return Fill(wait);
    const std::chrono::milliseconds left = Deadline().LeftAt(std::chrono::steady_clock::now());
    const bool lastWait = left < wait;
    const ReadStatus status = left.count() == 0 ? ReadStatus::TimedOut : Fill(std::min(wait, left));
    if (status != ReadStatus::TimedOut || !lastWait)
        return status;
    const std::chrono::milliseconds granted =
        m_replyKind == ReplyKind::Long ? std::max(Grace(), m_longReplyFloor) : Grace();
    return BreakOff("reply too slow: less than " + std::to_string(static_cast<long long>(kMinBytesPerSecond)) +
                        " bytes a second after a grace of " + WaitShown(granted) + " seconds",
                    true);
}

// The connection is out of step after a read broken off at its bound; its bytes are dropped so
// they neither stay in memory nor end up in an error text.
ReadStatus CReplyReader::BreakOff(std::string fault, bool tooSlow)
{
    m_buffer.clear();
    m_start = 0;
    m_fault = std::move(fault);
    m_tooSlow = tooSlow;
    return ReadStatus::TimedOut;
}

}  // namespace kvEmailFramework
