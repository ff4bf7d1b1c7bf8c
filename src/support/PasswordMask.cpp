#include "support/PasswordMask.h"

#include <algorithm>

#include "config/CMasterConfig.h"
#include "rss/FeedLink.h"
#include "support/CredentialLines.h"
#include "util/PasswordValues.h"
#include "util/Text.h"

namespace support {

namespace {

constexpr std::string_view kMasked = "***";

bool IsPasswordName(std::string_view name)
{
    const size_t colon = name.rfind(':');
    const std::string local = util::ToLower(colon == std::string_view::npos ? name : name.substr(colon + 1));
    return local == "pwd" || local == "pass" || local == "passwd" || local.ends_with("password");
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where a name that starts at `from` ends: at white space, '=', '/', '>' or the end.
size_t NameEnd(std::string_view xml, size_t from)
{
    while (from < xml.size() && !IsBlank(xml[from]) && xml[from] != '=' && xml[from] != '/' && xml[from] != '>')
        ++from;
    return from;
}

// Copies the blanks at `pos` and returns the position after them.
size_t CopyBlanks(std::string_view xml, size_t pos, std::string& out)
{
    while (pos < xml.size() && IsBlank(xml[pos]))
        out += xml[pos++];
    return pos;
}

// Copies one attribute starting at `pos` (its name, '=' and value), masking the value of a
// password attribute. Returns the position after it.
size_t CopyAttribute(std::string_view xml, size_t pos, std::string& out)
{
    const size_t nameEnd = NameEnd(xml, pos);
    const std::string_view name = xml.substr(pos, nameEnd - pos);
    out += name;
    pos = CopyBlanks(xml, nameEnd, out);
    if (pos >= xml.size() || xml[pos] != '=')
        return pos;
    out += '=';
    pos = CopyBlanks(xml, pos + 1, out);
    if (pos >= xml.size())
        return pos;
    size_t valueStart = pos;
    size_t valueEnd;
    size_t after;
    if (xml[pos] == '"' || xml[pos] == '\'') {
        const char quote = xml[pos];
        out += quote;
        valueStart = pos + 1;
        valueEnd = std::min(xml.find(quote, valueStart), xml.size());
        after = std::min(valueEnd + 1, xml.size());
    } else {
        valueEnd = NameEnd(xml, pos);
        after = valueEnd;
    }
    out += IsPasswordName(name) ? kMasked : xml.substr(valueStart, valueEnd - valueStart);
    if (valueEnd < after)
        out += xml[valueEnd];
    return after;
}

// Copies the start tag whose name begins at `pos` (after the '<'). Returns the position after
// the tag and whether it closed itself ("/>").
size_t CopyStartTag(std::string_view xml, size_t pos, std::string& out, bool& selfClosing)
{
    const size_t nameEnd = NameEnd(xml, pos);
    out += xml.substr(pos, nameEnd - pos);
    pos = nameEnd;
    selfClosing = false;
    while (pos < xml.size()) {
        pos = CopyBlanks(xml, pos, out);
        if (pos >= xml.size())
            break;
        if (xml[pos] == '>') {
            out += '>';
            return pos + 1;
        }
        if (xml[pos] == '/' || xml[pos] == '=') {
            selfClosing = xml[pos] == '/' && pos + 1 < xml.size() && xml[pos + 1] == '>';
            out += xml[pos++];
            continue;
        }
        pos = CopyAttribute(xml, pos, out);
    }
    return pos;
}

}  // namespace

PasswordMask PasswordMask::FromConfig(const CMasterConfig& config)
{
    PasswordMask mask;
    for (const auto& account : config.m_accounts)
        mask.AddPassword(account->m_PWD, account->m_UID);
    for (const CSMTPConfig& server : config.m_smtpServers)
        mask.AddPassword(server.Pass, server.User);
    mask.AddPassword(config.SqlServerPassword, config.SqlServerUser);
    mask.AddPassword(config.TaskPassword, config.TaskUser);
    // Logs of older runs may hold a feed's credentials as its server quoted them back.
    for (const kvRSSFramework::CFeedSource& feed : config.m_feeds)
        mask.AddLinkSecrets(feed.Link);
    return mask;
}

void PasswordMask::AddPassword(std::string_view password)
{
    if (!password.empty())
        m_forms.AddInEveryShape(password);
}

void PasswordMask::AddPassword(std::string_view password, std::string_view user)
{
    if (!password.empty())
        m_forms.AddInEveryShape(password, user);
}

void PasswordMask::AddLinkSecrets(const std::string& link)
{
    m_forms.Add(FeedLinkSecrets(link));
}

std::string PasswordMask::Mask(std::string_view text) const
{
    // Log entries hold their line ends as the escapes "\r" and "\n".
    return util::MaskPasswordValues(m_forms.MaskEscapedLines(MaskCredentialLines(text)));
}

std::string MaskXmlPasswords(std::string_view xml)
{
    std::string out;
    out.reserve(xml.size());
    size_t pos = 0;
    while (pos < xml.size()) {
        const size_t open = xml.find('<', pos);
        if (open == std::string_view::npos) {
            out += xml.substr(pos);
            break;
        }
        out += xml.substr(pos, open + 1 - pos);
        pos = open + 1;
        // End tags, comments, declarations and processing instructions carry no values.
        if (pos >= xml.size() || xml[pos] == '/' || xml[pos] == '!' || xml[pos] == '?')
            continue;
        const std::string_view name = xml.substr(pos, NameEnd(xml, pos) - pos);
        bool selfClosing = false;
        pos = CopyStartTag(xml, pos, out, selfClosing);
        if (selfClosing || name.empty() || !IsPasswordName(name) || pos >= xml.size())
            continue;
        size_t contentEnd = xml.find("</" + std::string(name), pos);
        if (contentEnd == std::string_view::npos)
            contentEnd = std::min(xml.find('<', pos), xml.size());
        if (contentEnd > pos)
            out += kMasked;
        pos = contentEnd;
    }
    return out;
}

}  // namespace support
