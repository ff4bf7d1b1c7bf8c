// How the configuration files write and read single values: booleans ("false" in any case is
// false, every other text true), integers (leading blanks and a sign, digits up to the first
// other character, none: 0), texts, stored passwords, and paths that old Windows files hold.
// Each Read* sets its target only when the element or attribute is present. Pure functions
// over XmlElement handles; any thread that owns the document.
#pragma once

#include <string>
#include <string_view>

#include "config/XmlDocument.h"

class CLogging;

namespace config {

int TextToInt(std::string_view text);

// Every line of the configuration files goes to the receive log at level 1.
void LogConfigLine(const CLogging& log, std::string_view text);

// Texts of a present element or attribute, or nothing.
void ReadText(const XmlElement& element, std::string& target);
void ReadBool(const XmlElement& element, int& target);
void ReadInt(const XmlElement& element, int& target);
void ReadTextAttribute(const XmlElement& element, std::string_view name, std::string& target);
void ReadBoolAttribute(const XmlElement& element, std::string_view name, int& target);
void ReadIntAttribute(const XmlElement& element, std::string_view name, int& target);

// Children of `parent` holding one value each, written in the forms above.
void AppendTextElement(XmlElement& parent, std::string_view name, std::string_view text);
void AppendBoolElement(XmlElement& parent, std::string_view name, int value);
void AppendIntElement(XmlElement& parent, std::string_view name, int value);
void SetBoolAttribute(XmlElement& element, std::string_view name, int value);
void SetIntAttribute(XmlElement& element, std::string_view name, int value);

// The file's password forms: scrambled files (no version text) hold account and SMTP server
// passwords in the legacy form, all others Base64 of the UTF-8 bytes.
std::string DecodeStoredPassword(std::string_view stored, int passwordForm);
std::string EncodeStoredPassword(std::string_view password);

// A path written by the Windows program (a drive letter or a backslash).
bool IsWindowsPath(std::string_view path);
// `path` unless it is a Windows path; then `fallback`, with a log line naming `what`.
std::string LinuxPathOr(const std::string& path, const std::string& fallback, std::string_view what,
                        const CLogging& log);

// A port outside 1 to 65535 becomes `fallback`, with a log line naming `what`.
int CheckedPort(int port, int fallback, std::string_view what, const CLogging& log);

}  // namespace config
