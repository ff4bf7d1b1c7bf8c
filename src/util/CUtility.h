// CUtility: shared helpers of the application: encodings, address checks, digests, stored
// passwords, system facts and file helpers. One instance in the application object; it holds
// no state that an operation reads, so the helpers are static. Any thread unless noted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/EncodedData.h"

class CUtility {
public:
    virtual ~CUtility() = default;

    // --- encodings, address and header helpers, digests, stored passwords ---

    // Base64 (RFC 2045 alphabet). Without flags the text has "=" padding and a CR LF after every
    // 76 characters (the last full line keeps it); Base64NoPadding drops the padding,
    // Base64NoLineBreaks the line breaks. Stored passwords and SMTP AUTH use Base64NoLineBreaks.
    enum Base64Flags { Base64NoPadding = 1, Base64NoLineBreaks = 2 };
    static _EncodedData Base64Encode(std::string_view bytes, int flags);
    // Skips every character outside the alphabet (line breaks, blanks, "="), stops at a NUL;
    // a final incomplete group gives the whole bytes its bits hold.
    static _EncodedData Base64Decode(std::string_view text);

    // Stored passwords: Base64 without line breaks of the password's UTF-8 bytes. Decoding reads
    // the bytes up to a first NUL as UTF-8, or as Windows-1252 when they are not UTF-8 (values
    // written by the Windows program), so no character is dropped. Invalid Base64 characters
    // are skipped; nothing fails.
    static std::string EncodeBase64Text(std::string_view text);
    static std::string DecodeBase64Text(std::string_view stored);
    // The legacy scrambled form of files without a version text: the stored characters in
    // reverse order, the low byte of each moved back by LegacyScrambleOffset (modulo 256), the
    // bytes read as Windows-1252. Nothing writes this form.
    static constexpr int LegacyScrambleOffset = 3;
    static std::string UnscrambleText(std::string_view stored);

    // Quoted-printable (RFC 2045). The encoder escapes CR and LF too (decoding restores them)
    // and breaks lines softly after 65 characters. The decoder removes soft line breaks, keeps
    // hard ones and keeps an "=" that starts no escape as it is; it never fails.
    static _EncodedData QPEncode(std::string_view bytes);
    static _EncodedData QPDecode(std::string_view text);
    // One RFC 2047 Q-encoded word "=?charset?Q?...?=" of the whole text, whatever its length.
    static _EncodedData QEncodeHeader(std::string_view bytes, std::string_view charset);
    // The data of a Q-encoded word: "_" is a blank, "=XY" the byte XY, any other "=" stays.
    static std::string QDecodeWord(std::string_view data);

    // A header value with its RFC 2047 encoded words decoded, as UTF-8 text without white space
    // at both ends. What cannot be decoded stays in the text; never fails.
    static std::string DecodeHeaderText(std::string_view value);
    // UTF-8 bytes as text (Windows-1252 when they are not valid UTF-8); result 1.
    static int Utf8ToAnsi(std::string_view utf8, std::string& output);
    // ISO-2022-JP bytes as UTF-8 text; result 1, or 0 with the output unchanged when the
    // system has no ISO-2022-JP converter.
    static int Iso2022JpToAnsi(std::string_view iso2022jp, std::string& output);

    // Receives the log lines of the helpers that log: level, log kind and text. The log writer
    // sits above this library, so its owner passes a forwarder to CLogging::WriteOldLogEntry.
    using LogLineWriter = std::function<void(int level, int kind, std::string_view text)>;

    // 1 when the whole text is one address, or several joined by ";", of the program's address
    // pattern; else 0. CheckEmailAddress is the same test.
    static int IsValidEmailAddress(std::string_view text);
    static int CheckEmailAddress(std::string_view text);
    // 1 when the regular expression (PCRE2, UTF-8, ECMAScript-like) matches the whole text, 0
    // when not. A pattern that does not compile, or a match that runs into the backtracking
    // limits, gives 0 and one log line at level 1 to the reporting log.
    static int RegexMatch(std::string_view pattern, std::string_view text, const LogLineWriter& log = {});
    // The bare address of an address text: the part in angle brackets, else the first word,
    // cut at a ","; white space at both ends and every apostrophe removed.
    static std::string ExtractEmailAddress(std::string_view text);
    // The file name of a MIME header line's "filename=" or "name=" parameter, encoded words
    // decoded; empty when the line has neither.
    static std::string GetHeaderFileName(std::string_view headerLine);
    // The value of a hexadecimal text; a character that is no hexadecimal digit counts -1.
    static int HexToNumber(std::string_view text);
    static int IsInStringArray(std::string_view text, const std::vector<std::string>& array);
    // 0 for "false" in any case, 1 for every other text (the empty text too).
    static int TextToBool(std::string_view text);
    static std::string BoolToText(int value);
    // Overwrites the characters with zeros, then empties the text.
    static void WipeString(std::string& text) noexcept;

    // --- end of encodings block ---

    // --- system facts and file helpers ---

    // --- end of system facts block ---
};
