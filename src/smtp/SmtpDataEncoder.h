// SmtpDataEncoder: turns mail bytes into what goes on the wire between DATA and the end
// marker (RFC 5321 4.5.2): every line end becomes CR LF (a lone CR or LF included) and every
// line that starts with "." gets one more. Works chunk by chunk with the state carried over, so
// a file can be streamed; Finish() ends the last line when it has no line end and adds the
// ".\r\n" marker. Both the composed mails and the stored mail files pass through it.
// A value; one user at a time.
#pragma once

#include <string>
#include <string_view>

namespace kvEmailFramework {

class SmtpDataEncoder {
public:
    std::string Encode(std::string_view chunk);
    std::string Finish();

private:
    bool m_atLineStart = true;
    bool m_afterCR = false;
};

// The whole text made transparent for DATA at once (CR LF line ends, leading dots doubled),
// without the end marker.
void DotStuff(std::string& text);

// SMTP reply lines: "250 text", "250-text" (more lines follow) or a bare "250". The code is
// three digits, 2xx to 5xx. Anything else cannot be parsed and fails the reply.
enum class SmtpReplyLineKind { Last, Continuation, Malformed };
struct SmtpReplyLine {
    SmtpReplyLineKind kind = SmtpReplyLineKind::Malformed;
    int code = 0;
};
// `line` may still carry its CR LF.
SmtpReplyLine ParseSmtpReplyLine(std::string_view line);

}  // namespace kvEmailFramework
