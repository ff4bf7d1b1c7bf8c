// CReplyReader: buffered reading of protocol replies from an ILineChannel: whole lines up to
// their LF and exact byte counts (IMAP literals). Bytes are kept as they arrived. Every wait
// for the channel is limited by the time-out the owner sets; there is no limit for a whole
// reply, so a slow but steady server is never cut off. One thread.
// Channel failures pass through (CWSocketException, CSSLException).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "mailproto/ILineChannel.h"

namespace kvEmailFramework {

enum class ReadStatus { Ok, TimedOut, Closed };

class CReplyReader {
public:
    void Attach(ILineChannel* channel, std::chrono::milliseconds timeout);
    // Forgets the channel and every byte not yet taken.
    void Detach();
    bool IsAttached() const { return m_channel != nullptr; }

    // Appends the next line, its line end included, to `line`. On time-out or close the bytes
    // of the unfinished line stay in Unread().
    ReadStatus ReadLine(std::string& line);
    // Appends exactly `count` bytes to `out`.
    ReadStatus ReadExact(std::size_t count, std::string& out);
    // Bytes received but not taken yet.
    std::string_view Unread() const { return std::string_view(m_buffer).substr(m_start); }

private:
    ReadStatus Fill();

    ILineChannel* m_channel = nullptr;
    std::chrono::milliseconds m_timeout{60000};
    std::string m_buffer;
    std::size_t m_start = 0;
};

}  // namespace kvEmailFramework
