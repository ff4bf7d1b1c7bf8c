// Log lines that carry a secret in each shape a log may show it in, for the tests of the support
// report: a configured password by its value (as typed, XML references, an IMAP quoted string,
// percent- and form-encoded, Windows-1252 bytes, Base64 of the value and of the AUTH PLAIN
// message, the old scrambled form), passwords no configuration knows by their position in a
// protocol line (POP3 PASS, IMAP LOGIN, AUTH PLAIN, the answer to the AUTH LOGIN password prompt,
// HTTP Basic credentials), and a feed link's token written with '+' as a web framework reads and
// quotes it back. Each row: the line a log holds and the text that must not leave in a report.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "util/CUtility.h"
#include "util/Charset.h"

namespace supporttest {

struct PlantedSecret {
    std::string label;
    std::string line;    // as a log file holds it, without its time
    std::string secret;  // what must not reach the report
};

// A row as a failing test names it.
inline void PrintTo(const PlantedSecret& row, std::ostream* out)
{
    *out << row.label;
}

inline std::string Base64(const std::string& bytes, bool padded = true)
{
    std::string text = CUtility::EncodeBase64Text(bytes);
    while (!padded && text.ends_with('='))
        text.pop_back();
    return text;
}

// The password's characters as Windows-1252 bytes (it must be Latin text for that).
inline std::string Windows1252(const std::string& utf8)
{
    std::string bytes;
    util::ForEachCodePoint(utf8, [&bytes](char32_t c) { bytes += static_cast<char>(c); });
    return bytes;
}

// The old stored form that CUtility::UnscrambleText reads: the Windows-1252 bytes in reverse
// order, each moved up by the scramble offset, as characters.
inline std::string Scrambled(const std::string& utf8)
{
    const std::string bytes = Windows1252(utf8);
    std::string text;
    for (auto c = bytes.rbegin(); c != bytes.rend(); ++c)
        util::AppendUtf8(text, static_cast<unsigned char>(*c) + CUtility::LegacyScrambleOffset);
    return text;
}

// XML's special characters (and, for a feed's token, '+') as character references of `form`.
constexpr const char* kXmlSpecials = "&<>\"'";

inline std::string Referenced(const std::string& text, const char* form, std::string_view specials = kXmlSpecials)
{
    std::string out;
    for (const char c : text) {
        if (specials.find(c) == std::string_view::npos) {
            out += c;
            continue;
        }
        char reference[16];
        std::snprintf(reference, sizeof reference, form, static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += reference;
    }
    return out;
}

inline std::string NamedReferences(const std::string& text, bool plus = false)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '+': out += plus ? "&plus;" : "+"; break;
        default: out += c;
        }
    }
    return out;
}

// Every byte but the unreserved ones as %XX, in upper or lower case; with `form`, a blank as '+'.
inline std::string PercentEncoded(const std::string& text, bool upper, bool form = false)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            out += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else if (form && c == ' ') {
            out += '+';
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, upper ? "%%%02X" : "%%%02x", byte);
            out += escaped;
        }
    }
    return out;
}

inline std::string ImapQuoted(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// `password` (configured, for `user`) in every shape a log shows a value in.
inline std::vector<PlantedSecret> ValueShapes(const std::string& user, const std::string& password)
{
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"Plain", password},
        {"XmlNamedReferences", NamedReferences(password)},
        {"XmlDecimalReferences", Referenced(password, "&#%u;")},
        {"XmlHexReferences", Referenced(password, "&#x%X;")},
        {"ImapQuotedString", ImapQuoted(password)},
        {"PercentEncodedUpper", PercentEncoded(password, true)},
        {"PercentEncodedLower", PercentEncoded(password, false)},
        {"FormEncoded", PercentEncoded(password, true, true)},
        {"Windows1252", Windows1252(password)},
        {"Base64OfWindows1252", Base64(Windows1252(password))},
        {"Base64", Base64(password)},
        {"Base64Unpadded", Base64(password, false)},
        {"AuthPlain", Base64(std::string(1, '\0') + user + '\0' + password)},
        {"AuthPlainUnpadded", Base64(std::string(1, '\0') + user + '\0' + password, false)},
        {"AuthPlainWithAuthorisationIdentity", Base64(user + '\0' + user + '\0' + password)},
        {"Scrambled", Scrambled(password)},
    };
    std::vector<PlantedSecret> rows;
    for (const auto& [label, shape] : shapes)
        rows.push_back({"Value" + label, "S: 535 refused for (" + shape + ")", shape});
    return rows;
}

// Passwords no configuration knows, each in one protocol line that gives it away by position.
inline std::vector<PlantedSecret> PositionShapes()
{
    const std::string plain = Base64(std::string(1, '\0') + "anna" + '\0' + "Gone-Pw-3");
    return {
        {"PositionPop3Pass", "C: PASS Gone-Pw-1", "Gone-Pw-1"},
        {"PositionImapLogin", "C: A0001 LOGIN anna Gone-Pw-2", "Gone-Pw-2"},
        {"PositionImapLoginLiterals", "C: A0001 LOGIN {4}\\r\\nanna {9}\\r\\nGone-Pw-8", "Gone-Pw-8"},
        {"PositionAuthPlain", "C: AUTH PLAIN " + plain, plain},
        {"PositionAuthPlainAfterBare334",
         "C: AUTH PLAIN\nS: 334 \nC: " + Base64(std::string(1, '\0') + "anna" + '\0' + "Gone-Pw-4"),
         Base64(std::string(1, '\0') + "anna" + '\0' + "Gone-Pw-4")},
        {"PositionAnswerToPasswordPrompt", "S: 334 UGFzc3dvcmQ6\nC: " + Base64("Gone-Pw-5"), Base64("Gone-Pw-5")},
        {"PositionAuthorizationBasic", "Authorization: Basic " + Base64("anna:Gone-Pw-6"), Base64("anna:Gone-Pw-6")},
        {"PositionProxyAuthorizationBasic", "Proxy-Authorization: Basic " + Base64("proxy:Gone-Pw-7"),
         Base64("proxy:Gone-Pw-7")},
    };
}

// A feed link's query token written with '+', as a server that decodes it as a web framework
// does quotes it back.
inline std::vector<PlantedSecret> FeedTokenShapes(const std::string& token)
{
    std::string decoded = token;
    for (char& c : decoded)
        c = c == '+' ? ' ' : c;
    return {
        {"FeedTokenAsWritten", "GET /feed?Token=" + token, token},
        {"FeedTokenFormDecoded", "401 Unauthorized: Token=" + decoded, decoded},
        {"FeedTokenPercentEncodedAgain", "Not Found: /feed?Token=" + PercentEncoded(decoded, true),
         PercentEncoded(decoded, true)},
        {"FeedTokenHtmlDecimal", "<p>Token=" + Referenced(token, "&#%u;", "+") + "</p>", Referenced(token, "&#%u;", "+")},
        {"FeedTokenHtmlHex", "<p>Token=" + Referenced(token, "&#x%X;", "+") + "</p>", Referenced(token, "&#x%X;", "+")},
        {"FeedTokenHtmlNamed", "<p>Token=" + NamedReferences(token, true) + "</p>", NamedReferences(token, true)},
    };
}

// What a log line of `row` begins with after its time, so the row's own lines can be told.
inline std::string RowMark(const PlantedSecret& row)
{
    return "[" + row.label + "] ";
}

// The lines as a daily log holds them, each after a time and its row's mark.
inline std::string LogLines(const std::vector<PlantedSecret>& rows)
{
    std::string text;
    for (const PlantedSecret& row : rows) {
        size_t start = 0;
        while (start <= row.line.size()) {
            const size_t end = std::min(row.line.find('\n', start), row.line.size());
            text += "2026-03-10 09:15:00  " + RowMark(row) + row.line.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    return text;
}

// The lines of `text` that carry the mark of `row`.
inline std::vector<std::string> RowLines(const std::string& text, const PlantedSecret& row)
{
    std::vector<std::string> lines;
    for (size_t at = text.find(RowMark(row)); at != std::string::npos; at = text.find(RowMark(row), at + 1)) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

}  // namespace supporttest
