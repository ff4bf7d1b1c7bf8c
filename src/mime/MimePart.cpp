#include "mime/MimePart.h"

#include <cstring>
#include <optional>

#include "mime/MimeHeaderValue.h"
#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

// An unfolded header line longer than this is not extended further; name and value are cut
// to their limits anyway.
constexpr size_t kMaxUnfoldedLength = _MimePart::kMaxNameLength + _MimePart::kMaxValueLength + 2;

struct Line {
    std::string_view content;  // without its line break
    size_t start = 0;
    size_t next = 0;  // first byte after the line break, or the text's end
};

// Reads the line at `pos`. A line ends at LF; a CR right before the LF belongs to the line
// break, so CR LF and LF-only mails read the same.
Line ReadLine(std::string_view text, size_t pos)
{
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    size_t contentEnd = end;
    if (lf && contentEnd > pos && text[contentEnd - 1] == '\r')
        --contentEnd;
    return {text.substr(pos, contentEnd - pos), pos, lf ? end + 1 : end};
}

std::string_view TrimBlanksAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Content-Type and Content-Disposition values decide how the mail is read and which names its
// parts have; one cut at its limit may have lost what it says, so the mail is past a limit.
bool IsStructureHeader(std::string_view name)
{
    return util::EqualsNoCase(name, "Content-Type") || util::EqualsNoCase(name, "Content-Disposition");
}

void NotePastLimit(MimeParseLimits& limits, std::string text)
{
    if (limits.pastLimit.empty())
        limits.pastLimit = std::move(text);
}

// `cut`: the unfolded line was cut at kMaxUnfoldedLength.
void ClassifyHeaderLine(std::string_view line, bool cut, _MimePart& part, MimeParseLimits& limits)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    _MimeHeaderLine header;
    header.name = TrimBlanksAndTabs(line.substr(0, std::min(colon, _MimePart::kMaxNameLength)));
    const std::string_view value = TrimBlanksAndTabs(line.substr(colon + 1));
    header.value = value.substr(0, _MimePart::kMaxValueLength);
    header.type = HeaderTypeOfName(header.name);
    if ((cut || value.size() > _MimePart::kMaxValueLength) && IsStructureHeader(header.name))
        NotePastLimit(limits, "a " + header.name + " value longer than " +
                                  std::to_string(_MimePart::kMaxValueLength) + " bytes");
    part.m_headerLines.push_back(std::move(header));
    ++part.m_nHeaderCount;
}

bool IsContinuation(std::string_view content)
{
    return !content.empty() && (content.front() == ' ' || content.front() == '\t');
}

// Reads the header block at `pos` into the part; returns where its body begins.
size_t ParseHeaderBlock(_MimePart& part, std::string_view text, size_t pos, MimeParseLimits& limits)
{
    part.m_text = pos;
    part.m_length = text.size() - pos;
    std::string current;
    bool haveCurrent = false;
    bool cut = false;
    while (pos < text.size()) {
        const Line line = ReadLine(text, pos);
        pos = line.next;
        if (line.content.empty())
            break;
        if (haveCurrent && IsContinuation(line.content)) {
            // Unfolding: the continuation's first blank or tab becomes one blank.
            cut = cut || current.size() + line.content.size() > kMaxUnfoldedLength;
            if (current.size() < kMaxUnfoldedLength)
                current.append(" ").append(line.content.substr(1, kMaxUnfoldedLength - current.size()));
            continue;
        }
        if (haveCurrent)
            ClassifyHeaderLine(current, cut, part, limits);
        current.assign(line.content.substr(0, kMaxUnfoldedLength));
        cut = line.content.size() > kMaxUnfoldedLength;
        haveCurrent = true;
    }
    if (haveCurrent)
        ClassifyHeaderLine(current, cut, part, limits);
    part.m_body = pos;
    return pos;
}

std::string BoundaryOf(const _MimePart& part)
{
    const _MimeHeaderLine* contentType = part.FindHeader(HeaderContentType);
    if (!contentType || !util::StartsWithNoCase(MediaTypeOf(contentType->value), "multipart/"))
        return {};
    return HeaderParameter(contentType->value, "boundary");
}

struct BoundaryMatch {
    size_t level = 0;  // index into the boundary stack
    bool closing = false;
    Line line;
};

bool IsOnlyBlanks(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A delimiter line is "--" and the boundary, then "--" for the closing one, then only
// blanks (RFC 2046 5.1.1). The innermost boundary is tried first.
std::optional<BoundaryMatch> MatchBoundary(const Line& line, const std::vector<std::string>& stack)
{
    if (line.content.size() < 2 || line.content[0] != '-' || line.content[1] != '-')
        return std::nullopt;
    const std::string_view rest = line.content.substr(2);
    for (size_t level = stack.size(); level-- > 0;) {
        const std::string& boundary = stack[level];
        if (rest.substr(0, boundary.size()) != boundary)
            continue;
        const std::string_view after = rest.substr(boundary.size());
        if (after.substr(0, 2) == "--")
            return BoundaryMatch{level, true, line};
        if (IsOnlyBlanks(after))
            return BoundaryMatch{level, false, line};
    }
    return std::nullopt;
}

class TreeParser {
public:
    TreeParser(std::string_view text, MimeParseLimits& limits) : m_text(text), m_limits(limits) {}

    // Parses one part from `pos`; returns the start of the delimiter line that ends it (one of
    // an enclosing multipart), or the text's end.
    size_t ParsePart(_MimePart& part, size_t pos)
    {
        pos = ParseHeaderBlock(part, m_text, pos, m_limits);
        std::string boundary = BoundaryOf(part);
        if (!boundary.empty() && m_stack.size() >= _MimePart::kMaxDepth)
            NotePastLimit(m_limits, "more than " + std::to_string(_MimePart::kMaxDepth) + " nested multipart levels");
        if (!boundary.empty() && m_stack.size() < _MimePart::kMaxDepth) {
            part.m_boundary = boundary;
            m_stack.push_back(std::move(boundary));
            pos = ParseChildren(part, pos);
            m_stack.pop_back();
        }
        const std::optional<BoundaryMatch> next = FindDelimiter(pos);
        part.m_bodyEnd = next ? next->line.start : m_text.size();
        return part.m_bodyEnd;
    }

private:
    // Parses the parts of a multipart body; returns the position after its closing delimiter,
    // the start of an enclosing part's delimiter line (the closing one is missing), or the end.
    size_t ParseChildren(_MimePart& part, size_t pos)
    {
        for (;;) {
            const std::optional<BoundaryMatch> match = FindDelimiter(pos);
            if (!match)
                return m_text.size();
            if (match->level + 1 != m_stack.size())
                return match->line.start;
            if (match->closing)
                return match->line.next;
            if (m_limits.parts >= _MimePart::kMaxParts) {
                NotePastLimit(m_limits, "more than " + std::to_string(_MimePart::kMaxParts) + " parts");
                return match->line.start;
            }
            ++m_limits.parts;
            auto child = std::make_unique<_MimePart>();
            child->m_pRoot = part.m_pRoot;
            child->m_delimiter = match->line.start;
            pos = ParsePart(*child, match->line.next);
            part.m_children.push_back(std::move(child));
        }
    }

    std::optional<BoundaryMatch> FindDelimiter(size_t pos) const
    {
        if (m_stack.empty())
            return std::nullopt;
        while (pos < m_text.size()) {
            const Line line = ReadLine(m_text, pos);
            if (auto match = MatchBoundary(line, m_stack))
                return match;
            pos = line.next;
        }
        return std::nullopt;
    }

    std::string_view m_text;
    MimeParseLimits& m_limits;
    std::vector<std::string> m_stack;
};

}  // namespace

void _MimePart::Parse(std::string_view text)
{
    MimeParseLimits limits;
    Parse(text, limits);
}

void _MimePart::Parse(std::string_view text, MimeParseLimits& limits)
{
    *this = _MimePart();
    m_pRoot = this;
    TreeParser(text, limits).ParsePart(*this, 0);
}

const _MimeHeaderLine* _MimePart::FindHeader(uint16_t type) const
{
    for (const _MimeHeaderLine& line : m_headerLines)
        if (line.type == type)
            return &line;
    return nullptr;
}

}  // namespace kvSpamScanFramework
