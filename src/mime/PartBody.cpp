/*
 * Cuts a part's body out of the mail text by the offsets the MIME parse recorded, and decodes it
 * by the part's Content-Transfer-Encoding. DecodeBody picks a decoder from the first
 * Content-Transfer-Encoding line. Each decoder gathers input and hands the CUtility decoder's
 * output to the sink once kDecodeChunk bytes are gathered, then once more at the end. DecodedBody
 * joins the pieces.
 */
#include "mime/PartBody.h"

#include "util/CUtility.h"
#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

// Encoded input handed to a decoder at a time; a multiple of 4 for Base64.
constexpr size_t kDecodeChunk = 1 << 20;

enum class TransferEncoding { Base64, QuotedPrintable, AsItIs };

using Sink = std::function<platform::Result<void>(std::string_view)>;

TransferEncoding EncodingOf(const _MimePart& part)
{
    std::string value;
    for (const _MimeHeaderLine& line : part.m_headerLines)
        if (util::EqualsNoCase(line.name, "Content-Transfer-Encoding")) {
            value = util::ToUpper(line.value);
            break;
        }
    // The value is searched, not compared, so any value containing BASE64, such as "x-base64",
    // counts; without such a line the value is empty and the body passes as it is.
    if (value.find("BASE64") != std::string::npos)
        return TransferEncoding::Base64;
    if (value.find("QUOTED-PRINTABLE") != std::string::npos)
        return TransferEncoding::QuotedPrintable;
    return TransferEncoding::AsItIs;
}

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

platform::Result<void> DecodeBase64(std::string_view body, const Sink& sink)
{
    std::string pending;
    pending.reserve(std::min(body.size(), kDecodeChunk) + 4);
    // Line breaks, blanks, '=' padding and other bytes outside the alphabet are dropped, so each
    // full chunk holds a multiple of 4 characters and no quad is split between decoder calls.
    for (const char c : body) {
        if (!IsBase64Character(c))
            continue;
        pending += c;
        if (pending.size() >= kDecodeChunk) {
            if (auto written = sink(CUtility::Base64Decode(pending).bytes); !written)
                return written;
            pending.clear();
        }
    }
    // The sink gets this last call even when nothing is left.
    return sink(CUtility::Base64Decode(pending).bytes);
}

// Decodes whole lines at a time so no escape or soft line break is split; an LF-only soft
// line break is given its CR so the decoder knows it.
platform::Result<void> DecodeQuotedPrintable(std::string_view body, const Sink& sink)
{
    std::string pending;
    while (!body.empty()) {
        const size_t lf = body.find('\n');
        std::string_view line = body.substr(0, lf == std::string_view::npos ? body.size() : lf + 1);
        body.remove_prefix(line.size());
        // For example "ab=\n" becomes "ab=\r\n"; a line already ending "=\r\n" is kept as it is.
        if (line.size() >= 2 && line.substr(line.size() - 2) == "=\n") {
            pending.append(line.substr(0, line.size() - 1)).append("\r\n");
        } else {
            pending.append(line);
        }
        // An empty body never reaches the sink and gives success.
        if (pending.size() >= kDecodeChunk || body.empty()) {
            if (auto written = sink(CUtility::QPDecode(pending).bytes); !written)
                return written;
            pending.clear();
        }
    }
    return {};
}

}  // namespace

std::string_view BodyOf(std::string_view text, const _MimePart& part)
{
    std::string_view body = text.substr(part.m_body, part.m_bodyEnd - part.m_body);
    // Only a body followed by a delimiter loses its last line break; at the text's end it is kept.
    // For example "abc\r\n" before "--b" gives "abc".
    if (part.m_bodyEnd < text.size() && !body.empty() && body.back() == '\n') {
        body.remove_suffix(1);
        if (!body.empty() && body.back() == '\r')
            body.remove_suffix(1);
    }
    return body;
}

platform::Result<void> DecodeBody(const _MimePart& part, std::string_view body, const Sink& sink)
{
    switch (EncodingOf(part)) {
    case TransferEncoding::Base64:
        return DecodeBase64(body, sink);
    case TransferEncoding::QuotedPrintable:
        return DecodeQuotedPrintable(body, sink);
    case TransferEncoding::AsItIs:
        break;
    }
    return sink(body);
}

std::string DecodedBody(const _MimePart& part, std::string_view body)
{
    std::string decoded;
    (void)DecodeBody(part, body, [&](std::string_view piece) -> platform::Result<void> {
        decoded.append(piece);
        return {};
    });
    return decoded;
}

}  // namespace kvSpamScanFramework
