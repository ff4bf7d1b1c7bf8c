// SecretShapes: the one table of the shapes a secret (a password, a token, a credential line)
// takes in a text that leaves the process. Every mask that knows a secret by its value reads it
// through this table (util::KnownSecrets: the support report's, the RSS step's, the mail
// sessions' transcripts), so a shape added here is masked everywhere.
//
// A secret value stands as one of these texts (SecretTexts):
//   - the value as it is;
//   - percent-decoded (each %XX read as its byte) and form-decoded ('+' read as a blank, then
//     each %XX decoded): a link's secret as a download library or a web framework reads it;
//   - its Windows-1252 bytes;
//   - the old scrambled form of the configuration files (CUtility::ScrambledForms);
//   - Base64, with and without its '=' padding, of the value's UTF-8 and Windows-1252 bytes (a
//     stored password, the AUTH LOGIN password line); and, where the caller knows the user
//     name, of the AUTH LOGIN user line, of the AUTH PLAIN message without and with an
//     authorisation identity ("\0user\0value", "user\0user\0value") and of the Basic
//     credentials ("user:value").
// Every character of such a text may stand in the text written in one of its forms
// (WrittenFormEnds), in any mix:
//   - an XML or HTML character reference: decimal ("&#43;", leading zeros allowed), hexadecimal
//     in either case ("&#x2B;") or named ("&plus;", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;"
//     and the other HTML names of ASCII punctuation);
//   - percent-encoded: "%XX" for each of its UTF-8 bytes, in either case; a blank also as '+';
//   - '"' and '\' after a backslash, as in an IMAP quoted string.
// So the value written by an XML writer, quoted by an HTML page, put into a URL or into an IMAP
// quoted string is the value. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The texts of the table for `value`. Those of the credentials need `user`, where the caller
// knows it; they are made then also for an empty value (a link's login without a password still
// sends its Basic credentials), but not for an empty value and an empty user name. A decoded text that holds nothing but white space is left out:
// the form-decoded "+" would mask every blank. No text is empty; none comes twice. The caller
// wipes them.
std::vector<std::string> SecretTexts(std::string_view value, std::optional<std::string_view> user = std::nullopt);

// The length of the character of a secret's text that starts at `pos`: its UTF-8 sequence, or
// one byte where none starts there.
std::size_t SecretCharacterLength(std::string_view secret, std::size_t pos);

// Where each written form of `character` (one character of a secret's text) that stands in
// `text` at `pos` ends: the character itself and at most one escape, as text[pos] tells.
struct FormEnds {
    std::size_t ends[2] = {};
    std::size_t count = 0;
};
FormEnds WrittenFormEnds(std::string_view text, std::size_t pos, std::string_view character);

// Whether `rest`, the end of a text the writer cut off, is the first part of a written form of
// `character` (and not a whole one).
bool StartsWrittenForm(std::string_view rest, std::string_view character);

// The first byte of the character an escape at `pos` of `text` writes ("%41", "&#65;", "&amp;",
// '+' for a blank, "\\\""), or -1 where none stands.
int EscapedFirstByte(std::string_view text, std::size_t pos);

}  // namespace util
