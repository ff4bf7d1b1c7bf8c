// XmlDocument: one XML file of the configuration in memory (pugixml underneath), with the
// few operations the configuration files need: load with a readable parse error, find
// children by name, read and write attributes and texts, save atomically.
// XmlElement is a handle into a document; it is valid while its document lives.
// One thread per document. Load and Save return their failures; nothing here logs or throws
// (except std::bad_alloc). Save writes a temporary file, syncs it and renames it over the old
// one (mode 0600, UTF-8, no declaration, one element a line, indented by two blanks), so a
// failed save leaves the old file intact and a changed value shows as a changed line. Element and attribute names are checked before they are written: passing a name
// that is not an XML name is a bug and stops the process; callers check names from outside
// with IsValidXmlName first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/Result.h"

namespace config {

// True when `name` can be an element or attribute name (XML 1.0 names, without ':', since
// a colon would need a namespace declaration).
bool IsValidXmlName(std::string_view name);

enum class XmlByteOrder { Utf8, Utf16LittleEndian, Utf16BigEndian };

// How a file's bytes are read: UTF-16 only by its byte-order mark or when its first two
// characters are ASCII in UTF-16 form ("<\0?\0", "\0<\0?"); everything else is UTF-8.
XmlByteOrder DetectXmlByteOrder(std::string_view text);
// A settings file's bytes as UTF-8 text, a UTF-16 file converted by its byte order.
platform::Result<std::string> XmlFileText(std::string_view bytes);

class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(pugi::xml_node node) : m_node(node) {}

    explicit operator bool() const { return static_cast<bool>(m_node); }
    bool operator==(const XmlElement& other) const { return m_node == other.m_node; }

    std::string Name() const { return m_node.name(); }
    // The element as it stands in a file, on one line (its attributes, texts and children).
    std::string ToText() const;
    // The element's text: its first text or CDATA child, "" when it has none.
    std::string Text() const { return m_node.text().get(); }
    // Sets the element's text so that Text() reads it back as it is after a save and a load:
    // a text of white space alone is written as a CDATA section (a reader drops such a plain
    // text), a carriage return as "&#13;" (ToText).
    void SetText(std::string_view text);

    std::optional<std::string> Attribute(std::string_view name) const;
    // Every attribute in document order, as (name, value).
    std::vector<std::pair<std::string, std::string>> Attributes() const;
    void SetAttribute(std::string_view name, std::string_view value);
    void RemoveAttribute(std::string_view name);

    // The first child element of that name (exact case), or an empty handle.
    XmlElement Child(std::string_view name) const;
    std::vector<XmlElement> Children() const;
    std::vector<XmlElement> Children(std::string_view name) const;
    XmlElement AppendChild(std::string_view name);
    // A new child element right after `sibling`, which must be a child of this one; at the end
    // when `sibling` is an empty handle.
    XmlElement InsertChildAfter(std::string_view name, const XmlElement& sibling);
    void RemoveChild(const XmlElement& child);
    // Moves an element of the same document (a child of this one or of another element)
    // behind the last child.
    void MoveChildToEnd(const XmlElement& child);

private:
    pugi::xml_node m_node;
};

enum class XmlLoadFailure {
    None,
    Missing,     // the file does not exist
    Unreadable,  // it exists but cannot be read (permissions, I/O error, not a regular file, a
                 // link whose target is missing, larger than platform::kWholeFileCeiling)
    Unparsable,  // it was read but is not well-formed XML
};

// Whether a load keeps the file's comments as nodes of the document (readers never see them).
enum class XmlComments { Drop, Keep };

struct XmlLoadResult {
    XmlLoadFailure failure = XmlLoadFailure::None;
    // Unparsable: "XML Error: Code = 0x%x Source = Line : %ld; Char : %ld Description = %s\n";
    // Missing/Unreadable: the system's reason.
    std::string text;

    bool Ok() const { return failure == XmlLoadFailure::None; }
};

// "XML Error: Code = 0x%x Source = Line : %ld; Char : %ld Description = %s\n", the form in
// which a load failure is kept as the configuration's last load error.
std::string XmlErrorText(unsigned code, long line, long column, std::string_view description);

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the document's contents by the file's. On failure the document is empty.
    [[nodiscard]] XmlLoadResult Load(const std::filesystem::path& path, XmlComments comments = XmlComments::Drop);
    [[nodiscard]] XmlLoadResult LoadText(std::string_view text, XmlComments comments = XmlComments::Drop);
    void Clear() { m_document.reset(); }

    // The document element if it has that name, else an empty handle.
    XmlElement Root(std::string_view name) const;
    // The name of the document element, "" when there is none.
    std::string RootName() const { return m_document.document_element().name(); }
    // Every element at the top level, in document order. A well-formed file has one, the
    // document element; the parser also takes elements after it.
    std::vector<XmlElement> TopLevelElements() const;
    // The document element of that name, created (after any other) when missing.
    XmlElement GetOrCreateRoot(std::string_view name);

    // Puts the comments of `previous` (an earlier state of the same file, loaded with its
    // comments) into this document, each before the element it stood before, or at the end of
    // the element it ended, when that element is here too; the others are dropped. An element
    // is found again by its path of names; among elements of one name by its "Name" attribute
    // where it has one, else by its place among them. Only comments are added.
    void KeepCommentsOf(const XmlDocument& previous);

    // The file's text. A carriage return of a text is written as "&#13;": a reader turns a
    // raw one (and CR LF) into LF, so the value would not read back as it was.
    std::string ToText() const;
    // Writes the file through `io`; a text longer than `mostBytes` is refused (a Permanent
    // failure naming the file), and nothing is written.
    [[nodiscard]] platform::Result<void> Save(const std::filesystem::path& path,
                                              const platform::IFileIo& io = platform::SystemFileIo(),
                                              std::uint64_t mostBytes = UINT64_MAX) const;

private:
    pugi::xml_document m_document;
};

// Copies a file that is about to be replaced to "<stem>_backup_<local time><extension>"
// beside it (time "%Y-%m-%d_%H-%M-%S"; "-2", "-3" ... appended when that name exists), never
// replacing an existing file. The copy (mode 0600) is written as a platform::TempFile, so it is
// on disk under its name, or absent, before the caller replaces the original. Returns the
// backup's path.
[[nodiscard]] platform::Result<std::filesystem::path> KeepBackupCopy(const std::filesystem::path& path,
                                                                     const platform::IClock& clock);
// The same, but the file is renamed to the backup name (never replacing a file).
[[nodiscard]] platform::Result<std::filesystem::path> MoveToBackup(const std::filesystem::path& path,
                                                                   const platform::IClock& clock);

}  // namespace config
