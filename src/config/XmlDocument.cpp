#include "config/XmlDocument.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <sstream>

#include "platform/DurableFile.h"
#include "platform/TempFile.h"
#include "platform/Invariant.h"
#include "platform/WholeFile.h"
#include "util/Charset.h"

namespace config {

namespace {

bool InRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

bool IsNameStartChar(char32_t c)
{
    return InRange(c, 'A', 'Z') || c == '_' || InRange(c, 'a', 'z') || InRange(c, 0xC0, 0xD6) ||
           InRange(c, 0xD8, 0xF6) || InRange(c, 0xF8, 0x2FF) || InRange(c, 0x370, 0x37D) ||
           InRange(c, 0x37F, 0x1FFF) || InRange(c, 0x200C, 0x200D) || InRange(c, 0x2070, 0x218F) ||
           InRange(c, 0x2C00, 0x2FEF) || InRange(c, 0x3001, 0xD7FF) || InRange(c, 0xF900, 0xFDCF) ||
           InRange(c, 0xFDF0, 0xFFFD) || InRange(c, 0x10000, 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || InRange(c, '0', '9') || c == 0xB7 ||
           InRange(c, 0x300, 0x36F) || InRange(c, 0x203F, 0x2040);
}

// Line and column (both from 1) of a byte offset, as a reader of the file counts them.
std::pair<long, long> LineAndColumn(std::string_view text, ptrdiff_t offset)
{
    long line = 1;
    long column = 1;
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;  // count characters, not UTF-8 continuation bytes
        }
    }
    return {line, column};
}

std::string ParseErrorText(std::string_view text, const pugi::xml_parse_result& result)
{
    const auto [line, column] = LineAndColumn(text, result.offset);
    return XmlErrorText(static_cast<unsigned>(result.status), line, column, result.description());
}

}  // namespace

std::string XmlErrorText(unsigned code, long line, long column, std::string_view description)
{
    char head[128];
    std::snprintf(head, sizeof head, "XML Error: Code = 0x%x Source = Line : %ld; Char : %ld Description = ", code,
                  line, column);
    return head + std::string(description) + "\n";
}

XmlByteOrder DetectXmlByteOrder(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto isAscii = [&](size_t i) { return byte(i) != 0 && byte(i) < 0x80; };
    if (text.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE)
        return XmlByteOrder::Utf16LittleEndian;
    if (text.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
        return XmlByteOrder::Utf16BigEndian;
    if (text.size() < 4)
        return XmlByteOrder::Utf8;
    if (isAscii(0) && byte(1) == 0 && isAscii(2) && byte(3) == 0)
        return XmlByteOrder::Utf16LittleEndian;
    if (byte(0) == 0 && isAscii(1) && byte(2) == 0 && isAscii(3))
        return XmlByteOrder::Utf16BigEndian;
    return XmlByteOrder::Utf8;
}

platform::Result<std::string> XmlFileText(std::string_view bytes)
{
    const XmlByteOrder order = DetectXmlByteOrder(bytes);
    if (order == XmlByteOrder::Utf8)
        return std::string(bytes);
    return util::ConvertToUtf8(bytes, order == XmlByteOrder::Utf16LittleEndian ? "UTF-16LE" : "UTF-16BE");
}

bool IsValidXmlName(std::string_view name)
{
    if (name.empty() || !util::IsValidUtf8(name))
        return false;
    bool first = true;
    bool valid = true;
    util::ForEachCodePoint(name, [&](char32_t c) {
        valid = valid && (first ? IsNameStartChar(c) : IsNameChar(c));
        first = false;
    });
    return valid;
}

std::string XmlElement::ToText() const
{
    std::ostringstream out;
    m_node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

void XmlElement::SetText(std::string_view text)
{
    const bool hasReturn = text.find('\r') != std::string_view::npos;
    // A reader drops a text of white space alone, so such a text goes into a CDATA section,
    // which it keeps; one with a carriage return stays plain text, as a CDATA section cannot
    // hold the reference a carriage return is written as (ToText), and that reference is no
    // white space to a reader.
    const bool blanksOnly = !text.empty() && text.find_first_not_of(" \t\n\r") == std::string_view::npos;
    const pugi::xml_node_type wanted = blanksOnly && !hasReturn ? pugi::node_cdata : pugi::node_pcdata;
    const pugi::xml_node_type has = m_node.first_child().type();
    if ((has == pugi::node_cdata || has == pugi::node_pcdata) && has != wanted && (hasReturn || blanksOnly))
        m_node.remove_child(m_node.first_child());
    if (wanted == pugi::node_cdata && m_node.first_child().type() != pugi::node_cdata)
        m_node.prepend_child(pugi::node_cdata);
    m_node.text().set(std::string(text).c_str());
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const
{
    const pugi::xml_attribute attribute = m_node.attribute(std::string(name).c_str());
    if (!attribute)
        return std::nullopt;
    return std::string(attribute.value());
}

std::vector<std::pair<std::string, std::string>> XmlElement::Attributes() const
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const pugi::xml_attribute& attribute : m_node.attributes())
        result.emplace_back(attribute.name(), attribute.value());
    return result;
}

void XmlElement::SetAttribute(std::string_view name, std::string_view value)
{
    INVARIANT(IsValidXmlName(name));
    const std::string key(name);
    pugi::xml_attribute attribute = m_node.attribute(key.c_str());
    if (!attribute)
        attribute = m_node.append_attribute(key.c_str());
    attribute.set_value(std::string(value).c_str());
}

void XmlElement::RemoveAttribute(std::string_view name)
{
    m_node.remove_attribute(std::string(name).c_str());
}

XmlElement XmlElement::Child(std::string_view name) const
{
    return XmlElement(m_node.child(std::string(name).c_str()));
}

std::vector<XmlElement> XmlElement::Children() const
{
    std::vector<XmlElement> result;
    for (const pugi::xml_node& child : m_node.children())
        if (child.type() == pugi::node_element)
            result.emplace_back(child);
    return result;
}

std::vector<XmlElement> XmlElement::Children(std::string_view name) const
{
    const std::string key(name);  // pugixml keeps the pointer while iterating
    std::vector<XmlElement> result;
    for (pugi::xml_node child = m_node.child(key.c_str()); child; child = child.next_sibling(key.c_str()))
        result.emplace_back(child);
    return result;
}

XmlElement XmlElement::AppendChild(std::string_view name)
{
    INVARIANT(IsValidXmlName(name));
    return XmlElement(m_node.append_child(std::string(name).c_str()));
}

XmlElement XmlElement::InsertChildAfter(std::string_view name, const XmlElement& sibling)
{
    INVARIANT(IsValidXmlName(name));
    if (!sibling)
        return AppendChild(name);
    INVARIANT(sibling.m_node.parent() == m_node);
    return XmlElement(m_node.insert_child_after(std::string(name).c_str(), sibling.m_node));
}

void XmlElement::RemoveChild(const XmlElement& child)
{
    m_node.remove_child(child.m_node);
}

void XmlElement::MoveChildToEnd(const XmlElement& child)
{
    m_node.append_move(child.m_node);
}

XmlLoadResult XmlDocument::Load(const std::filesystem::path& path, XmlComments comments)
{
    m_document.reset();
    auto bytes = platform::ReadWholeFileIfExists(path);
    if (!bytes)
        return {XmlLoadFailure::Unreadable, bytes.Error().text};
    if (!bytes.Value())
        return {XmlLoadFailure::Missing, "the file does not exist"};
    return LoadText(*bytes.Value(), comments);
}

XmlLoadResult XmlDocument::LoadText(std::string_view text, XmlComments comments)
{
    m_document.reset();
    // UTF-16 files (MSXML can write them) are told by their byte-order mark or their first two
    // ASCII characters. Everything else is UTF-8; a byte that is not part of a valid UTF-8
    // sequence (a file edited in the Windows code page) is read as Windows-1252, byte by byte,
    // so the valid characters read the same on every load and a saved file reads back unchanged.
    const XmlByteOrder order = DetectXmlByteOrder(text);
    const std::string converted = order == XmlByteOrder::Utf8 ? util::RepairUtf8(text) : std::string(text);
    const pugi::xml_encoding encoding = order == XmlByteOrder::Utf16LittleEndian ? pugi::encoding_utf16_le
                                        : order == XmlByteOrder::Utf16BigEndian  ? pugi::encoding_utf16_be
                                                                                 : pugi::encoding_utf8;
    const unsigned options = pugi::parse_default | (comments == XmlComments::Keep ? pugi::parse_comments : 0U);
    const pugi::xml_parse_result result = m_document.load_buffer(converted.data(), converted.size(), options, encoding);
    if (!result) {
        m_document.reset();
        // The parser reports memory running out as a parse error; the file is not damaged.
        if (result.status == pugi::status_out_of_memory)
            throw std::bad_alloc();
        return {XmlLoadFailure::Unparsable, ParseErrorText(converted, result)};
    }
    return {};
}

XmlElement XmlDocument::Root(std::string_view name) const
{
    const pugi::xml_node root = m_document.document_element();
    if (!root || root.name() != name)
        return {};
    return XmlElement(root);
}

std::vector<XmlElement> XmlDocument::TopLevelElements() const
{
    return XmlElement(m_document).Children();
}

XmlElement XmlDocument::GetOrCreateRoot(std::string_view name)
{
    if (XmlElement root = Root(name))
        return root;
    INVARIANT(IsValidXmlName(name));
    return XmlElement(m_document.append_child(std::string(name).c_str()));
}

namespace {

// One step of an element's path. Without a "Name" attribute an element is told by its place
// among the elements of its name; with one (a named account or SMTP server) by that name, so
// the comment of a removed server does not pass to the next one.
struct PathStep {
    std::string name;
    std::optional<std::string> nameAttribute;
    int place = 0;

    bool Matches(const pugi::xml_node& node) const
    {
        return node.type() == pugi::node_element && name == node.name() &&
               (!nameAttribute || *nameAttribute == node.attribute("Name").value());
    }
};

PathStep StepOf(const pugi::xml_node& element)
{
    PathStep step{element.name(), std::nullopt, 0};
    if (const pugi::xml_attribute name = element.attribute("Name"))
        step.nameAttribute = name.value();
    for (pugi::xml_node sibling = element.previous_sibling(); sibling; sibling = sibling.previous_sibling())
        if (step.Matches(sibling))
            ++step.place;
    return step;
}

// From the document element down to `node`; empty for the document itself.
std::vector<PathStep> PathOf(pugi::xml_node node)
{
    std::vector<PathStep> path;
    for (; node.type() == pugi::node_element; node = node.parent())
        path.push_back(StepOf(node));
    std::reverse(path.begin(), path.end());
    return path;
}

pugi::xml_node FindByPath(pugi::xml_node node, const std::vector<PathStep>& path)
{
    for (const PathStep& step : path) {
        int place = step.place;
        pugi::xml_node found;
        for (const pugi::xml_node& child : node.children())
            if (step.Matches(child) && place-- == 0) {
                found = child;
                break;
            }
        if (!found)
            return {};
        node = found;
    }
    return node;
}

pugi::xml_node NextElement(pugi::xml_node node)
{
    do
        node = node.next_sibling();
    while (node && node.type() != pugi::node_element);
    return node;
}

template <class Visit>
void ForEachComment(const pugi::xml_node& node, const Visit& visit)
{
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_comment)
            visit(child);
        else if (child.type() == pugi::node_element)
            ForEachComment(child, visit);
    }
}

}  // namespace

void XmlDocument::KeepCommentsOf(const XmlDocument& previous)
{
    ForEachComment(previous.m_document, [this](const pugi::xml_node& comment) {
        if (const pugi::xml_node before = NextElement(comment)) {
            if (pugi::xml_node here = FindByPath(m_document, PathOf(before)))
                here.parent().insert_child_before(pugi::node_comment, here).set_value(comment.value());
        } else if (pugi::xml_node parent = FindByPath(m_document, PathOf(comment.parent()))) {
            parent.append_child(pugi::node_comment).set_value(comment.value());
        }
    });
}

std::string XmlDocument::ToText() const
{
    std::ostringstream out;
    m_document.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // The writer escapes a carriage return in attribute values but not in texts, and its own
    // line breaks are LF alone, so every raw CR left is one of a text (a comment read from a
    // file holds none: reading made it LF).
    std::string text = out.str();
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at))
        text.replace(at, 1, "&#13;");
    return text;
}

platform::Result<void> XmlDocument::Save(const std::filesystem::path& path, const platform::IFileIo& io,
                                         std::uint64_t mostBytes) const
{
    const std::string text = ToText();
    if (text.size() > mostBytes)
        return platform::PermanentFailure("write(" + path.string() + "): it would take " + std::to_string(text.size()) +
                                          " bytes, more than the " + std::to_string(mostBytes) + " it may have");
    return platform::WriteFileAtomically(path, text, 0600, io);
}

namespace {

constexpr int kBackupNameTries = 99;

// "<stem>_backup_<time><ext>", then with "-2", "-3" ... after the time.
std::function<std::string(int)> BackupNames(const std::filesystem::path& path, const platform::IClock& clock)
{
    const std::string stamp = platform::FormatLocalTime(clock.Now(), "%Y-%m-%d_%H-%M-%S");
    const std::string stem = path.stem().string() + "_backup_" + stamp;
    return [stem, extension = path.extension().string()](int attempt) {
        return stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + extension;
    };
}

}  // namespace

platform::Result<std::filesystem::path> KeepBackupCopy(const std::filesystem::path& path,
                                                       const platform::IClock& clock)
{
    auto bytes = platform::ReadWholeFileIfExists(path);
    if (!bytes)
        return bytes.Error();
    if (!bytes.Value())
        return platform::TemporaryFailure("copy " + path.string() + ": the file does not exist");
    // The original is replaced right after this: the copy is committed (synced) before that,
    // and never replaces an earlier backup.
    auto copy = platform::TempFile::Create(platform::FolderOf(path), path.filename().string());
    if (!copy)
        return copy.Error();
    if (auto written = copy.Value().Write(*bytes.Value()); !written)
        return written.Error();
    return copy.Value().CommitNoReplace(BackupNames(path, clock), kBackupNameTries);
}

platform::Result<std::filesystem::path> MoveToBackup(const std::filesystem::path& path, const platform::IClock& clock)
{
    return platform::RenameToFirstFreeName(path, BackupNames(path, clock), kBackupNameTries);
}

}  // namespace config
