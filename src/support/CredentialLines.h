// MaskCredentialLines: credentials found by where they stand in a log or a protocol transcript,
// whatever their value (a password no longer configured, one of a server the program no longer
// knows), replaced by "***":
//   - POP3 "PASS x": the rest of the line;
//   - IMAP "tag LOGIN user password": the password as an atom, the content of a quoted string or
//     a literal ("{7}" or "{7+}": the last 7 bytes of the next line the client sent, past the
//     server's "+" go-ahead), also after a user name sent as a literal;
//   - "AUTH PLAIN <Base64>": the Base64; and where a line ends in "AUTH PLAIN" and the next one
//     is a bare "334", the last word of the line after that (the Base64 answer);
//   - the line after a "334 UGFzc3dvcmQ6" prompt (AUTH LOGIN asking for the password): its last
//     word;
//   - "Authorization: Basic x" and "Proxy-Authorization: Basic x" (any case): the credentials.
// A command counts where it stands at the start of a line, or after ": ", "> " or two blanks,
// as transcripts and log entries write it ("C: PASS x", "send: a001 LOGIN u p"), so a word
// "pass" in a sentence stays. Lines end at CR and LF and at the escapes "\r" and "\n" that log
// entries hold for them; a line's prefix ("C: ", "response: ", a time) may be anything. Time
// linear in the text's length. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace support {

std::string MaskCredentialLines(std::string_view text);

}  // namespace support
