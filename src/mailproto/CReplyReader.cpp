/*
 * Buffers bytes from an attached ILineChannel in m_buffer and hands them out from m_start, either
 * up to a line feed (ReadLine) or by count (ReadExact). Both call Fill when the unread bytes do
 * not suffice. Fill first drops bytes already taken, then appends one chunk read with the owner's
 * time-out. Attach must come before any read, since Fill requires a channel; Detach or a new
 * Attach discards unread bytes.
 */
#include "mailproto/CReplyReader.h"

#include <algorithm>

#include "platform/Invariant.h"

namespace kvEmailFramework {
namespace {
constexpr std::size_t kChunkSize = 16384;
}

void CReplyReader::Attach(ILineChannel* channel, std::chrono::milliseconds timeout)
{
    Detach();
    m_channel = channel;
    m_timeout = timeout;
}

void CReplyReader::Detach()
{
    m_channel = nullptr;
    m_buffer.clear();
    m_start = 0;
}

ReadStatus CReplyReader::Fill()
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
    // Grows by a whole chunk so Receive writes in place; the size is cut back to what arrived,
    // also when Receive throws.
    m_buffer.resize(oldSize + kChunkSize);
    ReceiveResult result;
    try {
        result = m_channel->Receive(m_buffer.data() + oldSize, kChunkSize, m_timeout);
    } catch (...) {
        m_buffer.resize(oldSize);
        throw;
    }
    m_buffer.resize(oldSize + result.size);
    if (result.status == ReceiveStatus::Closed)
        return ReadStatus::Closed;
    return result.status == ReceiveStatus::Data ? ReadStatus::Ok : ReadStatus::TimedOut;
}

ReadStatus CReplyReader::ReadLine(std::string& line)
{
    std::size_t searched = m_start;
    for (;;) {
        const std::size_t end = m_buffer.find('\n', searched);
        if (end != std::string::npos) {
            line.append(m_buffer, m_start, end + 1 - m_start);
            m_start = end + 1;
            return ReadStatus::Ok;
        }
        const std::size_t offset = m_buffer.size() - m_start;
        const ReadStatus status = Fill();
        if (status != ReadStatus::Ok)
            return status;
        // Resumes the search where the old data ended. Fill may have moved that data to offset 0,
        // so the position is m_start plus the old unread length, not the old index.
        searched = m_start + offset;
    }
}

ReadStatus CReplyReader::ReadExact(std::size_t count, std::string& out)
{
    while (count > 0) {
        if (m_start == m_buffer.size()) {
            const ReadStatus status = Fill();
            if (status != ReadStatus::Ok)
                return status;
        }
        const std::size_t take = std::min(count, m_buffer.size() - m_start);
        out.append(m_buffer, m_start, take);
        m_start += take;
        count -= take;
    }
    return ReadStatus::Ok;
}

}  // namespace kvEmailFramework
