// CUtility: shared helpers of the application: encodings, address checks, digests, stored
// passwords, system facts and file helpers. One instance in the application object; it holds
// no state that an operation reads, so the helpers are static. Any thread unless noted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dns.h"
#include "platform/LogLine.h"
#include "util/EncodedData.h"

class CEventLogWriter;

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
    // The texts UnscrambleText reads back as `password`, for masks that must know the form a
    // file may still hold: a byte from 0x80 on stored as its Latin-1 character and, as the
    // Windows program wrote it, as U+FF00 plus the byte (one text when there is none). None
    // where a character of the password has no Windows-1252 byte.
    static std::vector<std::string> ScrambledForms(std::string_view password);

    // Quoted-printable (RFC 2045). The encoder escapes CR and LF too (decoding restores them)
    // and breaks lines softly after 65 characters. The decoder removes soft line breaks, keeps
    // hard ones and keeps an "=" that starts no escape as it is; it never fails.
    static _EncodedData QPEncode(std::string_view bytes);
    static _EncodedData QPDecode(std::string_view text);
    // The text as RFC 2047 Q-encoded words "=?charset?Q?...?=" of at most 75 characters each,
    // joined by "\r\n " (a folded header line). The first word starts at `firstColumn` of its
    // line and is cut so that line stays within 76 characters. A word never ends inside a UTF-8
    // character; the empty text gives one empty word.
    static _EncodedData QEncodeHeader(std::string_view bytes, std::string_view charset, size_t firstColumn = 0);
    // The data of a Q-encoded word: "_" is a blank, "=XY" the byte XY, any other "=" stays.
    static std::string QDecodeWord(std::string_view data);

    // A header value with its RFC 2047 encoded words decoded, as UTF-8 text without white space
    // at both ends. What cannot be decoded stays in the text; never fails.
    static std::string DecodeHeaderText(std::string_view value);
    // Bytes of a named charset (an encoded word's, an RFC 2231 value's) as UTF-8 text, as
    // DecodeHeaderText converts them: an unknown charset leaves the bytes as they are (read as
    // Windows-1252 when they are not UTF-8); never fails.
    static std::string CharsetBytesToText(std::string_view bytes, std::string_view charset);
    // UTF-8 bytes as text (Windows-1252 when they are not valid UTF-8); result 1.
    static int Utf8ToAnsi(std::string_view utf8, std::string& output);
    // ISO-2022-JP bytes as UTF-8 text; result 1, or 0 with the output unchanged when the
    // system has no ISO-2022-JP converter.
    static int Iso2022JpToAnsi(std::string_view iso2022jp, std::string& output);

    // 1 when the whole text is one address, or several joined by ";", of the program's address
    // pattern; else 0. CheckEmailAddress is the same test.
    static int IsValidEmailAddress(std::string_view text);
    static int CheckEmailAddress(std::string_view text);
    // 1 when the regular expression (PCRE2, UTF-8, ECMAScript-like) matches the whole text, 0
    // when not. A pattern that does not compile, or a match that runs into the backtracking
    // limits, gives 0 and one log line at level 1 to the reporting log.
    static int RegexMatch(std::string_view pattern, std::string_view text, const LogLineWriter& log = {});
    // The bare address of an address text: the part in angle brackets, else the first word,
    // cut at a ","; white space at both ends and a pair of apostrophes enclosing it removed
    // (an apostrophe inside is kept: "o'brien@x.example").
    static std::string ExtractEmailAddress(std::string_view text);
    // The value of a hexadecimal text; a character that is no hexadecimal digit counts -1.
    static int HexToNumber(std::string_view text);
    static int IsInStringArray(std::string_view text, const std::vector<std::string>& array);
    // 0 for "false" in any case, 1 for every other text (the empty text too).
    static int TextToBool(std::string_view text);
    static std::string BoolToText(int value);
    // Overwrites the characters with zeros, then empties the text.
    static void WipeString(std::string& text) noexcept;

    // The field form of a transfer-log line: white space trimmed at both ends, "-" when nothing
    // is left, every blank and every control character replaced by '_', so an outside value
    // (a header text) can neither split a field nor start a line of its own.
    static std::string MakeLogField(std::string_view text);

    // --- end of encodings block ---

    // --- system facts and file helpers ---
    // None of these log, except GetMXServer through the writer it is handed; failures give an
    // empty text, false or 0.

    // The system's text for an errno value ("No such file or directory"); empty when the system
    // knows no such code.
    static std::string GetErrorText(int errorCode);
    // 32 upper-case hexadecimal digits: a number made of the local date and time (in 32-bit
    // arithmetic that wraps), then three groups of random values up to 0x7FFF. The generator is
    // seeded once from getrandom, so names made in the same second differ.
    static std::string CreateUniqueName(const platform::IClock& clock = platform::DefaultClock());
    // A new UUID in its lower-case string form with hyphens, no braces (36 characters).
    static std::string CreateGuidText();
    // True when a file or folder matches the path. The last path element may hold the wildcards
    // '*' and '?' (matched against the names in its folder, "." and ".." excepted).
    static bool FileExists(const std::string& path);
    static bool IsFilePresent(const std::string& path);
    // True when the path is a folder the process may enter; the current directory is never
    // changed to find out. The second text is not used.
    static bool DirectoryExists(const std::string& path, const std::string& unused = {});
    // The version of a program file: the compiled-in version for the running executable, empty
    // for every other file (Linux files carry no version resource).
    static std::string GetFileVersion(const std::string& path);
    // The local time as "%d/%m/%Y %H:%M:%S".
    static std::string GetNowText(const platform::IClock& clock = platform::DefaultClock());
    // The local DNS domain of the resolver configuration ("<root>/etc/resolv.conf"), lower case.
    static std::string GetDnsDomain();

    // What the system says about itself: uname and PRETTY_NAME of os-release.
    struct OsVersionInfo {
        std::string sysname;
        std::string release;
        std::string machine;
        std::string prettyName;  // empty without os-release
    };
    // "PRETTY_NAME (sysname release machine)", or just the part in brackets without a name.
    static std::string FormatOsVersionText(const OsVersionInfo& info);
    // Appends the version text of the running system to `text` and returns what it was built
    // from. os-release is read below the system root ("<root>/etc/os-release", else
    // "<root>/usr/lib/os-release").
    static OsVersionInfo GetWindowsVersionText(std::string& text);
    // The host name up to its first '.', like a computer name; empty when unknown.
    static std::string GetLocalComputerName();

    // Host name of the most preferred mail exchanger of the address's domain (the text after
    // the first '@'); empty when there is none or the lookup fails. Failures are logged at
    // level 1 to the send log through `log`. `dns` defaults to the configured name servers
    // and a 60 s time-out.
    static std::string GetMXServer(const std::string& address, const LogLineWriter& log,
                                   const platform::DnsOptions& dns = {});

    // Opens a link or file with the desktop's opener (xdg-open, started without a shell); the
    // verb (0 open, 1 edit, 2 print) has no desktop counterpart and is not used. True when the
    // opener reported success or still runs after 10 s (it has then handed the link on). With
    // `showErrors`, a failure is written to stderr as "Unable to open hyper link:\n<reason>".
    // An empty link opens nothing and counts as success.
    virtual bool OpenHyperlink(const std::string& link, int verb = 0, int showErrors = 0);
    // The reason text for an opener's failure code (the codes of the Windows shell, whose
    // texts the program shows).
    static std::string HyperlinkErrorText(int code);

    // Names the writer's source "Telmora Sorvane 10" and, with `install` set, registers it
    // (CEventLogWriter::InstallSource; the message file is the program path with the extension
    // "DLL"). A failure is not reported: the result is 0. Defined in the log library, beside
    // the writer.
    static int InstallEventSource(CEventLogWriter& writer, const std::string& programPath, int install);

    // --- end of system facts block ---
};
