#include "mime/SecuredCopy.h"

#include "mime/AttachmentRule.h"
#include "mime/CMessage.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

using Sink = std::function<platform::Result<void>(std::string_view)>;

// The root's header block split into its Content-* lines and the others, each line with its
// continuation lines and line breaks as they are.
struct HeaderBlock {
    std::string contentLines;
    std::string otherLines;
    bool hasMimeVersion = false;
};

HeaderBlock SplitHeader(std::string_view text, const _MimePart& root)
{
    HeaderBlock block;
    std::string* current = &block.otherLines;
    for (size_t pos = root.m_text; pos < root.m_body;) {
        const size_t lf = text.find('\n', pos);
        const size_t lineEnd = lf == std::string_view::npos ? root.m_body : std::min(root.m_body, lf + 1);
        const std::string_view line = text.substr(pos, lineEnd - pos);
        pos = lineEnd;
        if (line == "\n" || line == "\r\n")
            break;
        if (line.front() != ' ' && line.front() != '\t') {
            const std::string name = util::Trim(line.substr(0, line.find(':')));
            current = util::StartsWithNoCase(name, "Content-") ? &block.contentLines : &block.otherLines;
            block.hasMimeVersion = block.hasMimeVersion || util::EqualsNoCase(name, "MIME-Version");
        }
        current->append(line);
        if (line.back() != '\n')
            current->append("\r\n");
    }
    return block;
}

// A boundary that occurs nowhere in the mail, so no line of it can end a part early.
std::string NewBoundary(std::string_view text)
{
    std::string boundary;
    do
        boundary = "=_Sorvane_" + CUtility::CreateUniqueName();
    while (text.find(boundary) != std::string_view::npos);
    return boundary;
}

// The header of a mail turned into a multipart/mixed one.
std::string MixedHeader(const HeaderBlock& block, const std::string& boundary)
{
    return block.otherLines + (block.hasMimeVersion ? "" : "MIME-Version: 1.0\r\n") +
           "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
}

// The text from `from` to `to` without the parts taken out.
platform::Result<void> WriteWithoutTaken(std::string_view text, size_t from, size_t to,
                                         const std::vector<TakenPart>& taken, const Sink& sink)
{
    for (const TakenPart& part : taken) {
        if (auto written = sink(text.substr(from, part.part->m_delimiter - from)); !written)
            return written;
        from = part.part->m_bodyEnd;
    }
    return sink(text.substr(from, to - from));
}

std::string LineBreakIfMissing(std::string_view text, size_t end)
{
    return end == 0 || text[end - 1] == '\n' ? "" : "\r\n";
}

}  // namespace

platform::Result<void> WriteSecuredCopy(std::string_view text, const _MimePart& root,
                                        const std::vector<TakenPart>& taken, AttachmentNotice notice,
                                        const std::vector<_MsgAttachment>& entries, const Sink& sink)
{
    const bool wholeMail = taken.size() == 1 && taken.front().part == &root;
    if (!wholeMail && root.IsMultipart() && SentMediaType(root, "text/plain") == "multipart/mixed") {
        // The notice goes before the closing delimiter of the mail's multipart, or at the end
        // when that is missing.
        const size_t noticeAt = root.m_children.back()->m_bodyEnd;
        notice.boundary = root.m_boundary;
        if (auto written = WriteWithoutTaken(text, 0, noticeAt, taken, sink); !written)
            return written;
        const bool closed = noticeAt < text.size();
        return sink(LineBreakIfMissing(text, noticeAt) + notice.Text(entries) +
                    (closed ? std::string(text.substr(noticeAt)) : notice.ClosingDelimiter()));
    }
    const HeaderBlock block = SplitHeader(text, root);
    notice.boundary = NewBoundary(text);
    if (auto written = sink(MixedHeader(block, notice.boundary)); !written)
        return written;
    if (!wholeMail) {
        if (auto written = sink("--" + notice.boundary + "\r\n" + block.contentLines + "\r\n"); !written)
            return written;
        if (auto written = WriteWithoutTaken(text, root.m_body, text.size(), taken, sink); !written)
            return written;
        // The line break before the notice's delimiter belongs to the delimiter (RFC 2046).
        if (auto written = sink(LineBreakIfMissing(text, text.size()) + "\r\n"); !written)
            return written;
    }
    return sink(notice.Text(entries) + notice.ClosingDelimiter());
}

}  // namespace kvSpamScanFramework
