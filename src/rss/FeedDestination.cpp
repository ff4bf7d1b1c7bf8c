#include "rss/FeedDestination.h"

#include <string>

#include "util/Text.h"

namespace kvRSSFramework {

namespace {

// The place of the first `wanted` character outside double quotes (a backslash escapes the
// next character inside them), or npos.
std::size_t FindUnquoted(std::string_view text, char wanted)
{
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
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

}  // namespace

platform::Result<CSMTPAddress> ReadDestination(std::string_view destination)
{
    const std::string text = util::Trim(destination);
    // A line break would let the text go on as a command of its own, in the name or the address.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return platform::PermanentFailure("holds a line break");
    std::string name;
    std::string address = text;
    if (const std::size_t open = FindUnquoted(text, '<'); open != std::string::npos) {
        const std::size_t close = text.find('>', open);
        if (close == std::string::npos)
            return platform::PermanentFailure("has a '<' without its '>'");
        // An unquoted ',' or ';' in the name, or anything after the brackets, makes a list.
        if (HoldsUnquotedSeparator(text.substr(0, open)) || !util::Trim(text.substr(close + 1)).empty())
            return platform::PermanentFailure("names more than one address");
        name = NameOf(text.substr(0, open));
        address = util::Trim(text.substr(open + 1, close - open - 1));
    } else if (const std::size_t comment = FindUnquoted(text, '('); comment != std::string::npos && text.back() == ')') {
        name = util::Trim(text.substr(comment + 1, text.size() - comment - 2));
        address = util::Trim(text.substr(0, comment));
    }
    if (address.empty())
        return platform::PermanentFailure("gives no mail address");
    if (address.find_first_of(",;") != std::string::npos)
        return platform::PermanentFailure("names more than one address");
    if (address.find_first_of(" \t") != std::string::npos)
        return platform::PermanentFailure("has a blank in its address");
    if (!IsSafeEnvelopeAddress(address))
        return platform::PermanentFailure("holds a character no mail address can hold");
    return CSMTPAddress(std::move(name), std::move(address));
}

}  // namespace kvRSSFramework
