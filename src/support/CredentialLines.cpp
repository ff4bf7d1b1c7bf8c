#include "support/CredentialLines.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "util/Text.h"

namespace support {

namespace {

// What AUTH LOGIN's password prompt "Password:" is in Base64.
constexpr std::string_view kPasswordPrompt = "UGFzc3dvcmQ6";
// How many "+" go-ahead lines of the server may stand between a literal's count and its bytes.
constexpr int kMostGoAheadLines = 2;

using Span = util::TextSpan;

struct Line {
    size_t begin;
    size_t end;   // its line break, or the text's end
    size_t next;  // where the next line starts
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a line break stands at `pos`: CR, LF, or one of the escapes "\r" and "\n".
bool IsLineBreakAt(std::string_view text, size_t pos)
{
    const char c = text[pos];
    return c == '\r' || c == '\n' || (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == 'r' || text[pos + 1] == 'n'));
}

// The length of the line break at `pos`: CR LF and "\r\n" count as one.
size_t LineBreakLength(std::string_view text, size_t pos)
{
    if (text[pos] == '\r')
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    if (text[pos] == '\n')
        return 1;
    return text[pos + 1] == 'r' && text.substr(pos + 2).starts_with("\\n") ? 4 : 2;
}

Line LineAt(std::string_view text, size_t begin)
{
    size_t end = begin;
    while (end < text.size() && !IsLineBreakAt(text, end))
        ++end;
    return {begin, end, end < text.size() ? end + LineBreakLength(text, end) : end};
}

// The last word of text[begin, end), blanks after it left out.
Span LastWord(std::string_view text, size_t begin, size_t end)
{
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    size_t start = end;
    while (start > begin && !IsBlank(text[start - 1]))
        --start;
    return {start, end};
}

// A character an IMAP tag may hold (an atom's, RFC 3501).
bool IsAtomCharacter(char c)
{
    return static_cast<unsigned char>(c) > ' ' && c != 0x7F && std::string_view("(){%*\"\\]").find(c) == std::string_view::npos;
}

class Masker {
public:
    explicit Masker(std::string_view text) : m_text(text) {}

    std::string Masked()
    {
        for (size_t pos = 0; pos < m_text.size();)
            pos = ReadLine(LineAt(m_text, pos));
        return util::MaskSpans(m_text, std::move(m_spans));
    }

private:
    enum class Awaiting { Nothing, Bare334, Answer };

    std::string_view Text(Span span) const { return m_text.substr(span.begin, span.end - span.begin); }
    std::string_view Text(const Line& line) const { return m_text.substr(line.begin, line.end - line.begin); }

    void Hide(size_t begin, size_t end)
    {
        if (end > begin)
            m_spans.push_back({begin, end});
    }

    // Reads one line; returns where the next line to read starts.
    size_t ReadLine(const Line& line)
    {
        const Span last = LastWord(m_text, line.begin, line.end);
        const Span before = LastWord(m_text, line.begin, last.begin);
        const Awaiting awaiting = std::exchange(m_awaiting, Awaiting::Nothing);
        if (awaiting == Awaiting::Answer) {
            Hide(last.begin, last.end);
            return line.next;
        }
        if ((awaiting == Awaiting::Bare334 && Text(last) == "334") ||
            (Text(last) == kPasswordPrompt && Text(before) == "334")) {
            m_awaiting = Awaiting::Answer;
            return line.next;
        }
        if (util::EqualsNoCase(Text(last), "PLAIN") && util::EqualsNoCase(Text(before), "AUTH"))
            m_awaiting = Awaiting::Bare334;
        HideTokensAfter(line, "AUTH PLAIN", {});
        HideTokensAfter(line, "Authorization:", "Basic");
        return std::max(line.next, HideCommandArguments(line));
    }

    // Hides the word after each `words` of the line that starts a word, and after `scheme`
    // between them where it is given: "AUTH PLAIN <x>", "Authorization: Basic <x>".
    void HideTokensAfter(const Line& line, std::string_view words, std::string_view scheme)
    {
        const std::string_view text = Text(line);
        for (size_t at = util::FindNoCase(text, words); at != std::string_view::npos;
             at = util::FindNoCase(text, words, at + 1)) {
            if (at > 0 && util::IsWordCharacter(text[at - 1]))
                continue;
            size_t pos = at + words.size();
            if (!scheme.empty()) {
                pos = SkipBlanks(text, pos);
                if (!util::StartsWithNoCase(text.substr(pos), scheme))
                    continue;
                pos += scheme.size();
            }
            // A blank must follow: "AUTH PLAINTEXT" and "Basically" are other words.
            const size_t token = SkipBlanks(text, pos);
            if (token > pos)
                Hide(line.begin + token, WordEnd(line, line.begin + token));
        }
    }

    static size_t SkipBlanks(std::string_view text, size_t pos)
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        return pos;
    }

    // Whether a command may start at `pos`: at the line's start, or after ": ", "> " or two
    // blanks, as transcripts and log entries put it.
    bool IsCommandPlace(const Line& line, size_t pos) const
    {
        if (pos == line.begin)
            return true;
        if (pos < line.begin + 2 || !IsBlank(m_text[pos - 1]))
            return false;
        const char before = m_text[pos - 2];
        return before == ':' || before == '>' || IsBlank(before);
    }

    // Hides the password of a POP3 PASS or an IMAP LOGIN command in the line; returns where
    // reading goes on (past a literal's line).
    size_t HideCommandArguments(const Line& line)
    {
        for (size_t pos = line.begin; pos < line.end; ++pos) {
            if (IsBlank(m_text[pos]) || !IsCommandPlace(line, pos))
                continue;
            if (util::StartsWithNoCase(m_text.substr(pos, line.end - pos), "PASS ")) {
                Hide(pos + 5, line.end);
                return line.next;
            }
            if (const std::optional<size_t> arguments = LoginArguments(line, pos))
                return HideLoginPassword(line, *arguments);
        }
        return line.next;
    }

    // Where the arguments of "tag LOGIN" start, where a tag stands at `pos`.
    std::optional<size_t> LoginArguments(const Line& line, size_t pos) const
    {
        size_t end = pos;
        while (end < line.end && IsAtomCharacter(m_text[end]))
            ++end;
        const std::string_view text = Text(line);
        const size_t login = SkipBlanks(text, end - line.begin);
        if (end == pos || login == end - line.begin || !util::StartsWithNoCase(text.substr(login), "LOGIN "))
            return std::nullopt;
        return line.begin + SkipBlanks(text, login + 6);
    }

    // The count of a literal "{n}" or "{n+}" at `pos` that ends the line.
    std::optional<size_t> LiteralCount(const Line& line, size_t pos) const
    {
        const Span last = LastWord(m_text, pos, line.end);
        const std::string_view word = Text(last);
        if (last.begin != pos || word.size() < 3 || word.front() != '{' || word.back() != '}')
            return std::nullopt;
        const std::string_view digits = word.substr(1, word.size() - (word.ends_with("+}") ? 3 : 2));
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return std::stoul(std::string(digits));
    }

    // The line the client sent after `line`, past the server's go-ahead lines ("+ Ready",
    // "S: +", "response: + OK").
    std::optional<Line> NextClientLine(const Line& line) const
    {
        Line next = LineAt(m_text, line.next);
        for (int skipped = 0; skipped < kMostGoAheadLines && IsGoAhead(next); ++skipped)
            next = LineAt(m_text, next.next);
        if (next.begin >= m_text.size())
            return std::nullopt;
        return next;
    }

    bool IsGoAhead(const Line& line) const
    {
        std::string_view text = Text(line);
        if (const size_t label = text.find(": "); label != std::string_view::npos)
            text.remove_prefix(label + 2);
        return text == "+" || text.starts_with("+ ");
    }

    // The user name at `pos` (an atom, a quoted string or a literal), then the password.
    size_t HideLoginPassword(const Line& line, size_t pos)
    {
        if (LiteralCount(line, pos)) {
            // The literal's line holds the user name's bytes and the password after them.
            const std::optional<Line> next = NextClientLine(line);
            return next ? HidePassword(*next, LastArgument(*next)) : line.next;
        }
        const size_t user = m_text[pos] == '"' ? std::min(ClosingQuote(line, pos + 1) + 1, line.end) : WordEnd(line, pos);
        const size_t password = line.begin + SkipBlanks(Text(line), user - line.begin);
        return password < line.end ? HidePassword(line, password) : line.next;
    }

    // The password at `pos`: the content of a quoted string, the bytes of a literal (the end
    // of the next line the client sent), or an atom.
    size_t HidePassword(const Line& line, size_t pos)
    {
        if (m_text[pos] == '"') {
            Hide(pos + 1, ClosingQuote(line, pos + 1));
            return line.next;
        }
        if (const std::optional<size_t> count = LiteralCount(line, pos)) {
            const std::optional<Line> next = NextClientLine(line);
            if (!next)
                return line.next;
            Hide(next->end - std::min(*count, next->end - next->begin), next->end);
            return next->next;
        }
        Hide(pos, WordEnd(line, pos));
        return line.next;
    }

    // Where the last argument of a command line starts: its quoted string, else its last word.
    size_t LastArgument(const Line& line) const
    {
        const Span last = LastWord(m_text, line.begin, line.end);
        if (last.end - last.begin < 2 || m_text[last.end - 1] != '"')
            return last.begin;
        for (size_t pos = last.end - 1; pos > line.begin; --pos)
            if (m_text[pos - 1] == '"' && (pos < 2 || m_text[pos - 2] != '\\'))
                return pos - 1;
        return last.begin;
    }

    // The closing quote of a quoted string whose content starts at `pos`, past its backslash
    // escapes; the line's end where it has none.
    size_t ClosingQuote(const Line& line, size_t pos) const
    {
        while (pos < line.end && m_text[pos] != '"')
            pos += m_text[pos] == '\\' ? 2 : 1;
        return std::min(pos, line.end);
    }

    size_t WordEnd(const Line& line, size_t pos) const
    {
        while (pos < line.end && !IsBlank(m_text[pos]))
            ++pos;
        return pos;
    }

    std::string_view m_text;
    std::vector<Span> m_spans;
    Awaiting m_awaiting = Awaiting::Nothing;
};

}  // namespace

std::string MaskCredentialLines(std::string_view text)
{
    return Masker(text).Masked();
}

}  // namespace support
