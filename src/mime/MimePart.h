// _MimePart: one node of the MIME tree of a parsed mail, with its header lines and its child
// parts. The tree does not own the mail text: positions are offsets into the text it was
// parsed from, which its owner (CMessage, the attachment extraction) keeps alive and
// unchanged. The parse never writes into the text, never reads outside it and never fails:
// what cannot be read as MIME stays body text of the part it is in.
// Limits: header names 254 bytes, values 16,383 bytes, 32 nested multipart levels and
// 10,000 parts per mail; beyond them the text is kept as body text, and the parse's
// MimeParseLimits record says which limit the mail went past. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/MailHeaderType.h"

namespace kvSpamScanFramework {

struct _MimeHeaderLine {
    std::string name;   // before the first colon, trimmed of blanks and tabs, at most 254 bytes
    std::string value;  // after the first colon, unfolded and trimmed, at most 16,383 bytes
    uint16_t type = HeaderOther;
};

// What the parses of one mail share: the parts made so far, against the limit of parts per
// mail (the parses of the mails a mail carries as message parts count toward it too), and the
// first limit the mail went past. A parse past a limit reads the rest as body text, so a reader
// that must see every part asks this record first.
struct MimeParseLimits {
    size_t parts = 1;  // the mail itself
    // "more than 32 nested multipart levels", "more than 10000 parts", "a Content-Type value
    // longer than 16383 bytes" (or a Content-Disposition value); empty while within them.
    std::string pastLimit;
};

class _MimePart {
public:
    static constexpr size_t kNoPosition = static_cast<size_t>(-1);
    static constexpr size_t kMaxNameLength = 254;
    static constexpr size_t kMaxValueLength = 16383;
    static constexpr size_t kMaxDepth = 32;
    static constexpr size_t kMaxParts = 10000;

    // Parses `text` as a whole mail into this part, which becomes the root of a new tree.
    // Line ends may be CR LF or LF alone.
    void Parse(std::string_view text);
    // The same, counting toward the limits of `limits` (shared by the parses of one mail); the
    // root of this parse is not counted, being the part that holds it or the mail itself.
    void Parse(std::string_view text, MimeParseLimits& limits);

    // The first header line of `type`, or null.
    const _MimeHeaderLine* FindHeader(uint16_t type) const;
    bool IsMultipart() const { return !m_boundary.empty(); }

    std::vector<_MimeHeaderLine> m_headerLines;  // in file order
    size_t m_delimiter = kNoPosition;  // start of the boundary line that opens the part; none for the root
    size_t m_text = kNoPosition;       // where the header block begins
    size_t m_body = kNoPosition;       // first byte after the empty line that ends the header block
    size_t m_bodyEnd = kNoPosition;    // start of the boundary line that ends the part, or the text's end
    size_t m_length = 0;               // bytes from m_text to the end of the whole text
    std::string m_boundary;            // for a multipart part with a boundary parameter, else empty
    int m_nHeaderCount = 0;
    const _MimePart* m_pRoot = this;
    std::vector<std::unique_ptr<_MimePart>> m_children;  // in the order they appear
};

}  // namespace kvSpamScanFramework
