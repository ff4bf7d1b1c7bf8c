/*
 * Converts single configuration values between XML text and program values, and checks paths and
 * ports taken from older files. The Read* helpers change their target only when the element or
 * attribute is present, so defaults set beforehand survive. The Append* and Set* helpers write the
 * same text forms that the readers parse back. TextToInt backs both integer readers here, and each
 * path or port that gets replaced is reported through one receive-log line.
 */
#include "config/ConfigXmlValues.h"

#include <cctype>
#include <climits>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "util/CUtility.h"

namespace config {

// Parses like atoi but without undefined overflow: leading blanks are skipped, one optional sign
// is taken, then digits up to the first other character. For example, "  +12abc" gives 12, "abc"
// gives 0 and "99999999999" gives INT_MAX.
int TextToInt(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Capping at INT_MAX + 1 keeps the long long from overflowing on long digit runs. It still
        // lets "-2147483648" negate to exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate like the C conversion
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void LogConfigLine(const CLogging& log, std::string_view text)
{
    log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, text);
}

void ReadText(const XmlElement& element, std::string& target)
{
    if (element)
        target = element.Text();
}

void ReadBool(const XmlElement& element, int& target)
{
    if (element)
        target = CUtility::TextToBool(element.Text());
}

void ReadInt(const XmlElement& element, int& target)
{
    if (element)
        target = TextToInt(element.Text());
}

void ReadTextAttribute(const XmlElement& element, std::string_view name, std::string& target)
{
    if (!element)
        return;
    // Attribute returns an optional, so a missing attribute leaves target unchanged even when the
    // element exists.
    if (auto value = element.Attribute(name))
        target = std::move(*value);
}

void ReadBoolAttribute(const XmlElement& element, std::string_view name, int& target)
{
    if (!element)
        return;
    if (auto value = element.Attribute(name))
        target = CUtility::TextToBool(*value);
}

void ReadIntAttribute(const XmlElement& element, std::string_view name, int& target)
{
    if (!element)
        return;
    if (auto value = element.Attribute(name))
        target = TextToInt(*value);
}

void AppendTextElement(XmlElement& parent, std::string_view name, std::string_view text)
{
    parent.AppendChild(name).SetText(text);
}

void AppendBoolElement(XmlElement& parent, std::string_view name, int value)
{
    // BoolToText writes the form that ReadBool and ReadBoolAttribute parse back.
    AppendTextElement(parent, name, CUtility::BoolToText(value));
}

void AppendIntElement(XmlElement& parent, std::string_view name, int value)
{
    AppendTextElement(parent, name, std::to_string(value));
}

void SetBoolAttribute(XmlElement& element, std::string_view name, int value)
{
    element.SetAttribute(name, CUtility::BoolToText(value));
}

void SetIntAttribute(XmlElement& element, std::string_view name, int value)
{
    element.SetAttribute(name, std::to_string(value));
}

std::string DecodeStoredPassword(std::string_view stored, int passwordForm)
{
    // Any form other than PasswordScrambled is read as Base64.
    if (passwordForm == PasswordScrambled)
        return CUtility::UnscrambleText(stored);
    return CUtility::DecodeBase64Text(stored);
}

std::string EncodeStoredPassword(std::string_view password)
{
    // Writing always uses Base64, whatever form the file was read in.
    return CUtility::EncodeBase64Text(password);
}

bool IsWindowsPath(std::string_view path)
{
    // "C:..." counts by its drive letter. "/srv/a\b" counts too, because of the backslash, even
    // though it starts with '/'.
    const bool driveLetter = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return driveLetter || path.find('\\') != std::string_view::npos;
}

std::string LinuxPathOr(const std::string& path, const std::string& fallback, std::string_view what,
                        const CLogging& log)
{
    if (!IsWindowsPath(path))
        return path;
    LogConfigLine(log, std::string(what) + " \"" + path + "\" is a Windows path; using \"" + fallback + "\"");
    return fallback;
}

int CheckedPort(int port, int fallback, std::string_view what, const CLogging& log)
{
    // For example, 0 or 70000 gives fallback with one log line, while 587 is returned unchanged.
    if (port >= 1 && port <= 65535)
        return port;
    LogConfigLine(log, std::string(what) + ": port " + std::to_string(port) + " is outside 1 to 65535; using " +
                             std::to_string(fallback));
    return fallback;
}

}  // namespace config
