/*
 * Turns mail bytes into DATA wire text chunk by chunk, with two flags carried between calls so a
 * CR LF split across chunks still gives one CR LF, and parses single SMTP reply lines.
 */
#include "smtp/SmtpDataEncoder.h"

#include "net/CReplyReader.h"

namespace kvEmailFramework {

std::string SmtpDataEncoder::Encode(std::string_view chunk)
{
    std::string out;
    out.reserve(chunk.size() + chunk.size() / 32 + 2);
    for (const char c : chunk) {
        // The CR already wrote the CR LF, so its LF is dropped: "a\r\nb" and "a\rb" both give
        // "a\r\nb".
        if (c == '\n' && m_afterCR) {  // the LF of a CR LF already written
            m_afterCR = false;
            continue;
        }
        m_afterCR = c == '\r';
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            m_atLineStart = true;
            continue;
        }
        if (m_atLineStart && c == '.')
            out += '.';
        m_atLineStart = false;
        out += c;
    }
    return out;
}

std::string SmtpDataEncoder::Finish()
{
    // Text ending in a line end, or nothing encoded, gets no extra CR LF: "x" finishes as
    // "\r\n.\r\n", "x\n" as ".\r\n"; the reset lets the encoder start a new mail.
    std::string out = m_atLineStart ? "" : "\r\n";
    out += ".\r\n";
    m_atLineStart = true;
    m_afterCR = false;
    return out;
}

void DotStuff(std::string& text)
{
    SmtpDataEncoder encoder;
    text = encoder.Encode(text);
}

SmtpReplyLine ParseSmtpReplyLine(std::string_view line)
{
    line = WithoutLineEnd(line);
    const auto digit = [&](std::size_t i) { return line.size() > i && line[i] >= '0' && line[i] <= '9'; };
    // The bounded digit checks make a short line such as "25" Malformed; "250-SIZE" gives
    // Continuation 250.
    if (!digit(0) || !digit(1) || !digit(2) || line[0] < '2' || line[0] > '5')
        return {};
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (line.size() == 3 || line[3] == ' ')
        return {SmtpReplyLineKind::Last, code};
    if (line[3] == '-')
        return {SmtpReplyLineKind::Continuation, code};
    return {};
}

}  // namespace kvEmailFramework
