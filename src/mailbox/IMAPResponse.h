// IMAPResponse: one IMAP server response as the mailbox client's reader framed it: its tag
// ("*" untagged, "+" continuation, or the command's tag), its text with line ends removed and
// each literal standing as "{n}", and the literals' bytes in order. Plus the few parsers the
// client needs on it. Plain value type; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

struct IMAPResponse {
    std::string tag;
    std::string text;
    std::vector<std::string> literals;

    // "<n> EXISTS": true and n.
    bool IsExists(int& count) const;
    // The data items of "<n> FETCH (...)", upper-case names to values (numbers and atoms as
    // text, quoted strings unquoted, literals as their bytes, NIL as ""); false for any other
    // response. Literal bytes are moved out of `literals`.
    bool TakeFetchItems(std::map<std::string, std::string>& items);
    // The capability names of "* CAPABILITY ..." or of a "[CAPABILITY ...]" response code,
    // upper-case; false when the response names none.
    bool Capabilities(std::vector<std::string>& names) const;
    // The number of an untagged "OK [UIDVALIDITY <n>]" (RFC 3501, sent at SELECT) as text;
    // false for any other response.
    bool UidValidity(std::string& value) const;
};

// A UID set for UID commands: the UIDs sorted, runs joined ("3:5,9"); "" for none. Each
// entry must pass IsIMAPUid.
std::string IMAPUidSet(const std::vector<std::string>& uids);

// The byte count of a literal announced at the end of a line ("... {123}" or "{123+}"), or -1.
long long AnnouncedLiteralSize(const std::string& lineWithoutEnd);

// True when `text`, the text of an untagged response read up to a literal's announcement
// ("1 FETCH (UID 7 RFC822 {120}"), announces that literal as data item `item` of the mail with
// UID `uid`, or of a mail it names no UID for before the literal.
bool AnnouncesFetchLiteral(const std::string& text, const std::string& item, const std::string& uid);

// True for a UID as RFC 3501 allows it: a decimal number from 1 to 4294967295 without
// leading zeros. Anything else ("1:*", a list, a literal with a line break) would change the
// meaning of the commands it is put into.
bool IsIMAPUid(const std::string& text);

// The moment an IMAP date-time names ("17-Jul-1996 02:44:25 -0700", RFC 3501; a day below 10
// may stand as " 7" or "7"), as INTERNALDATE gives when a mail reached the mailbox; empty for
// any other text and for a moment before 1970 in UTC. A moment past the clock's range gives
// its end.
std::optional<platform::TimePoint> ParseIMAPDateTime(std::string_view text);

// An IMAP astring for `value`: a quoted string, or nothing when it needs a literal (8-bit
// bytes, CR, LF, NUL).
bool QuoteIMAPString(const std::string& value, std::string& quoted);
