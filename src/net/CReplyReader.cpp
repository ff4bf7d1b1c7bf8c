#include "net/CReplyReader.h"

#include <algorithm>
#include <cstdio>

#include "platform/Invariant.h"
#include "util/Text.h"

namespace kvEmailFramework {
namespace {
constexpr std::size_t kChunkSize = 16384;

std::string SecondsText(std::chrono::milliseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(time.count()) / 1000.0);
    return text;
}
}  // namespace

std::string LoggableText(std::string_view text)
{
    return util::EscapeLineBreaks(WithoutLineEnd(text));
}

std::string LoggableLine(std::string_view text)
{
    const bool ended = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    return LoggableText(text) + (ended ? "\n" : "");
}

void CReplyReader::Attach(ILineChannel* channel, std::chrono::milliseconds timeout)
{
    Detach();
    m_channel = channel;
    m_timeout = timeout;
    BeginReply();
}

void CReplyReader::Detach()
{
    m_channel = nullptr;
    m_buffer.clear();
    m_start = 0;
    m_fault.clear();
}

void CReplyReader::BeginReply()
{
    m_replyBytes = Unread().size();
    m_replyExpected = 0;
    m_replyStart.reset();
    if (m_replyBytes > 0)
        m_replyStart = std::chrono::steady_clock::now();
}

void CReplyReader::ExpectReplyBytes(std::uint64_t count)
{
    const std::uint64_t expected = count > UINT64_MAX - m_replyBytes ? UINT64_MAX : m_replyBytes + count;
    m_replyExpected = std::max(m_replyExpected, expected);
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
    ExpectReplyBytes(count);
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

// The grace from the reply's first byte, plus its bytes (at least those announced) at the
// floor rate, less the time that went by.
std::chrono::milliseconds CReplyReader::ReplyTimeLeft() const
{
    using Seconds = std::chrono::duration<double>;
    const double bytes = static_cast<double>(std::max(m_replyBytes, m_replyExpected));
    const double allowed = Seconds(m_timeout * kReplyGraceFactor).count() + bytes / kMinBytesPerSecond;
    const double spent = Seconds(std::chrono::steady_clock::now() - *m_replyStart).count();
    // Announced sizes past any real mail give a deadline past any real run, not an overflow.
    const double left = std::clamp(allowed - spent, 0.0, 1e15);
    return std::chrono::milliseconds(static_cast<long long>(left * 1000));
}

// A wait shortened by the deadline that brings nothing ends the read at its bound; a full
// time-out of silence before that stays a plain time-out.
ReadStatus CReplyReader::FillInReply()
{
    if (!m_replyStart)
        return Fill(m_timeout);
    const std::chrono::milliseconds left = ReplyTimeLeft();
    const bool lastWait = left < m_timeout;
    const ReadStatus status = left.count() == 0 ? ReadStatus::TimedOut : Fill(std::min(m_timeout, left));
    if (status == ReadStatus::TimedOut && lastWait)
        return BreakOff("reply too slow: less than " + std::to_string(static_cast<long long>(kMinBytesPerSecond)) +
                        " bytes a second after a grace of " + SecondsText(m_timeout * kReplyGraceFactor) +
                        " seconds");
    return status;
}

// The connection is out of step after a read broken off at its bound; its bytes are dropped so
// they neither stay in memory nor end up in an error text.
ReadStatus CReplyReader::BreakOff(std::string fault)
{
    m_buffer.clear();
    m_start = 0;
    m_fault = std::move(fault);
    return ReadStatus::TimedOut;
}

}  // namespace kvEmailFramework
