#include "rss/FeedDestination.h"

#include <string>

#include "util/Text.h"

namespace kvRSSFramework {

namespace {

// The place of the first `wanted` character outside double quotes (a backslash escapes the
// next character inside them) at or after `from`, or npos.
std::size_t FindUnquoted(std::string_view text, char wanted, std::size_t from = 0)
{
    bool quoted = false;
    for (std::size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted && c == '\\')
            ++at;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == wanted)
            return at;
    }
    return std::string_view::npos;
}

// A Destination without its comments, and what they said (the texts of the outermost ones,
// joined by a blank).
struct Uncommented {
    std::string text;
    std::string comments;
};

void TakeComment(Uncommented& read, std::string& comment)
{
    if (const std::string said = util::Trim(comment); !said.empty())
        read.comments += (read.comments.empty() ? "" : " ") + said;
    comment.clear();
}

// Comments are parenthesised, nest, and may stand anywhere outside a quoted string; inside
// both, a backslash escapes the next character. A comment left open runs to the end.
Uncommented WithoutComments(std::string_view destination)
{
    Uncommented read;
    std::string comment;
    bool quoted = false;
    int depth = 0;
    for (std::size_t at = 0; at < destination.size(); ++at) {
        const char c = destination[at];
        std::string& into = depth > 0 ? comment : read.text;
        if ((quoted || depth > 0) && c == '\\' && at + 1 < destination.size()) {
            // A quoted string keeps its escapes for NameOf; a comment's text is taken as meant.
            into += quoted ? destination.substr(at, 2) : destination.substr(at + 1, 1);
            ++at;
        } else if (depth == 0 && c == '"') {
            quoted = !quoted;
            into += c;
        } else if (!quoted && c == '(') {
            if (depth++ > 0)
                comment += c;
        } else if (depth > 0 && c == ')') {
            if (--depth > 0)
                comment += c;
        } else {
            into += c;
        }
        if (depth == 0 && !comment.empty())
            TakeComment(read, comment);
    }
    TakeComment(read, comment);
    return read;
}

// A display name as written, without its quotes and escapes.
std::string NameOf(std::string_view written)
{
    const std::string trimmed = util::Trim(written);
    if (trimmed.size() < 2 || trimmed.front() != '"' || trimmed.back() != '"')
        return trimmed;
    std::string name;
    for (std::size_t at = 1; at + 1 < trimmed.size(); ++at) {
        if (trimmed[at] == '\\' && at + 2 < trimmed.size())
            ++at;
        name += trimmed[at];
    }
    return name;
}

bool HoldsUnquotedSeparator(std::string_view text)
{
    return FindUnquoted(text, ',') != std::string_view::npos || FindUnquoted(text, ';') != std::string_view::npos;
}

// local-part@domain: one '@' outside a quoted local part, with something on either side.
bool IsLocalPartAtDomain(std::string_view address)
{
    const std::size_t at = FindUnquoted(address, '@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           FindUnquoted(address, '@', at + 1) == std::string_view::npos;
}

}  // namespace

platform::Result<CSMTPAddress> ReadDestination(std::string_view destination)
{
    // A line break would let the text go on as a command of its own, in the name or the address.
    if (util::Trim(destination).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return platform::PermanentFailure("holds a line break");
    const Uncommented uncommented = WithoutComments(destination);
    const std::string text = util::Trim(uncommented.text);
    std::string name = uncommented.comments;
    std::string address = text;
    if (const std::size_t open = FindUnquoted(text, '<'); open != std::string::npos) {
        const std::size_t close = text.find('>', open);
        if (close == std::string::npos)
            return platform::PermanentFailure("has a '<' without its '>'");
        // An unquoted ',' or ';' in the name, or anything after the brackets, makes a list.
        if (HoldsUnquotedSeparator(text.substr(0, open)) || !util::Trim(text.substr(close + 1)).empty())
            return platform::PermanentFailure("names more than one address");
        if (std::string written = NameOf(text.substr(0, open)); !written.empty())
            name = std::move(written);
        address = util::Trim(text.substr(open + 1, close - open - 1));
    }
    if (address.empty())
        return platform::PermanentFailure("gives no mail address");
    if (address.find_first_of(",;") != std::string::npos)
        return platform::PermanentFailure("names more than one address");
    if (address.find_first_of(" \t") != std::string::npos)
        return platform::PermanentFailure("has a blank in its address");
    if (!IsSafeEnvelopeAddress(address))
        return platform::PermanentFailure("holds a character no mail address can hold");
    if (!IsLocalPartAtDomain(address))
        return platform::PermanentFailure("gives no mail address of the form local-part@domain");
    return CSMTPAddress(std::move(name), std::move(address));
}

}  // namespace kvRSSFramework
