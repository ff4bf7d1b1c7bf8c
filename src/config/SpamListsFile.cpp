// The spam-lists file "TelmoraSpamLists.xml": regular expressions and keywords for routing
// conditions (maintained in the file itself) and the GOOD and BAD attachment types.
//
// The file is written by hand on hosts without the console, so it is read strictly: an entry the
// program would not understand makes the whole file unreadable, and the steps that need the
// lists wait, rather than judge mails by lists that silently lack that entry. A TYPE that is
// no type (ReadAttachmentType) makes only the attachment lists unusable: the rule judges no mail
// by lists that lack an entry meant to block or keep something, while the other lists are used.
#include <algorithm>
#include <optional>

#include "config/AttachmentType.h"
#include "config/CMasterConfig.h"
#include "config/ConfigXmlValues.h"
#include "platform/DurableFile.h"
#include "platform/WholeFile.h"
#include "util/Charset.h"
#include "util/Regex.h"
#include "util/Text.h"

using namespace config;

namespace {

constexpr const char* kSpamListsFile = "TelmoraSpamLists.xml";
constexpr const char* kRoot = "Sorvane";
// An entry named in a fault is cut after this many bytes.
constexpr std::size_t kShownEntryBytes = 120;

struct SpamLists {
    std::vector<std::string> regexes;
    std::vector<std::string> keywords;
    std::vector<std::string> goodTypes;
    std::vector<std::string> badTypes;
    // The first entry whose TYPE is no type, and how to mend it; empty when there is none.
    std::string attachmentFault;
};

// One list element of the root: the item elements it may hold, each with the one attribute.
struct ItemShape {
    const char* name;
    std::vector<std::string> SpamLists::*values;
};

struct ListShape {
    const char* name;
    const char* attribute;
    std::vector<ItemShape> items;
    bool regularExpressions = false;
    bool attachmentTypes = false;
};

const std::vector<ListShape>& ListShapes()
{
    static const std::vector<ListShape> shapes{
        {"RegexList", "EXPRESSION", {{"REGEX", &SpamLists::regexes}}, true},
        {"KeywordList", "WORD", {{"KEYWORD", &SpamLists::keywords}}},
        {"AttachmentList", "TYPE", {{"GOOD", &SpamLists::goodTypes}, {"BAD", &SpamLists::badTypes}}, false, true},
    };
    return shapes;
}

template <class Shape>
const Shape* FindShape(const std::vector<Shape>& shapes, const std::string& name)
{
    const auto found = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& shape) { return shape.name == name; });
    return found == shapes.end() ? nullptr : &*found;
}

// The element as the file has it, on one line and cut where it is long, so a fault names it.
std::string Shown(const XmlElement& element)
{
    std::string text = util::FoldWhiteSpace(element.ToText());
    if (text.size() <= kShownEntryBytes)
        return text;
    std::size_t end = kShownEntryBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;  // not inside a UTF-8 character
    return text.substr(0, end) + "...";
}

std::string ItemForms(const ListShape& list)
{
    std::string forms;
    for (const ItemShape& item : list.items)
        forms += (forms.empty() ? "<" : " or <") + std::string(item.name) + " " + list.attribute + "=\"...\"/>";
    return forms;
}

// An item's value: its attribute, when that is all the element holds.
std::optional<std::string> ItemValue(const XmlElement& element, const char* attribute)
{
    const auto attributes = element.Attributes();
    if (attributes.size() != 1 || attributes.front().first != attribute)
        return std::nullopt;
    if (!element.Children().empty() || !util::Trim(element.Text()).empty())
        return std::nullopt;
    return attributes.front().second;
}

platform::Result<void> ReadList(const XmlElement& list, const ListShape& shape, SpamLists& lists)
{
    const std::string name = "<" + std::string(shape.name) + ">";
    if (const std::string text = util::Trim(list.Text()); !text.empty())
        return platform::PermanentFailure(name + " holds the text \"" + util::FoldWhiteSpace(text) +
                                          "\" outside its entries");
    int number = 0;
    for (const XmlElement& element : list.Children()) {
        ++number;
        const ItemShape* item = FindShape(shape.items, element.Name());
        const std::optional<std::string> value = item ? ItemValue(element, shape.attribute) : std::nullopt;
        const std::string entry = name + " entry " + std::to_string(number) + ", " + Shown(element);
        if (!value)
            return platform::PermanentFailure(entry + ", is not " + ItemForms(shape));
        // Matched as the rules match it (CUtility::RegexMatch), so what compiles here runs there.
        if (shape.regularExpressions)
            if (const auto compiled = util::Regex::Compile(util::BytesToText(*value)); !compiled)
                return platform::PermanentFailure(entry + ", does not compile: " + compiled.Error().text);
        if (shape.attachmentTypes) {
            // Kept also when it is no type, so the console shows the entry to mend.
            AttachmentType type = ReadAttachmentType(*value);
            if (!type.IsType() && lists.attachmentFault.empty())
                lists.attachmentFault = entry + ": " + type.fault;
            (lists.*(item->values)).push_back(std::move(type.type));
            continue;
        }
        (lists.*(item->values)).push_back(*value);
    }
    return {};
}

platform::Result<SpamLists> ReadLists(const XmlDocument& document)
{
    const XmlElement root = document.Root(kRoot);
    if (!root)
        return platform::PermanentFailure("its root element is <" + document.RootName() + ">, not <" + kRoot + ">");
    // Not well-formed, though the parser takes it: a list put after the root would go unread.
    if (const std::vector<XmlElement> topLevel = document.TopLevelElements(); topLevel.size() > 1)
        return platform::PermanentFailure("it holds " + Shown(topLevel[1]) + " after its root element <" + kRoot + ">");
    SpamLists lists;
    for (const XmlElement& child : root.Children()) {
        const ListShape* shape = FindShape(ListShapes(), child.Name());
        if (shape == nullptr)
            return platform::PermanentFailure("<" + std::string(kRoot) + "> holds " + Shown(child) +
                                              ", which is none of <RegexList>, <KeywordList>, <AttachmentList>");
        if (auto read = ReadList(child, *shape, lists); !read)
            return read.Error();
    }
    return lists;
}

// The file as it is now: missing (no directory entry at all), its lists (loaded into
// `document`), or why it cannot be taken as it is.
struct LoadedLists {
    bool missing = false;
    std::string reason;
    SpamLists lists;
};

// The reader's text begins with the path where the file is no regular file ("<path> is a FIFO,
// ..."); the line names the path already, so such a text speaks of "it".
std::string AsSaidOfTheFile(const std::string& text, const std::string& path)
{
    return text.starts_with(path + " ") ? "it" + text.substr(path.size()) : text;
}

LoadedLists LoadLists(XmlDocument& document, const std::string& path, XmlComments comments)
{
    auto bytes = platform::ReadWholeFileIfExists(path);
    if (!bytes)
        return {false, AsSaidOfTheFile(bytes.Error().text, path), {}};
    if (!bytes.Value())
        return {true, {}, {}};
    const std::string& text = *bytes.Value();
    if (text.empty())
        return {false, "it is empty (0 bytes)", {}};
    if (util::Trim(text).empty())
        return {false, "it holds only white space", {}};
    if (const XmlLoadResult loaded = document.LoadText(text, comments); !loaded.Ok())
        return {false, util::Trim(loaded.text), {}};
    auto lists = ReadLists(document);
    if (!lists)
        return {false, lists.Error().text, {}};
    return {false, {}, std::move(lists.Value())};
}

std::string UnreadableText(const std::string& path, const std::string& reason)
{
    return "the spam-lists file " + path + " cannot be read (" + reason + ")";
}

std::string UnusableAttachmentListsText(const std::string& path, const std::string& reason)
{
    return "the attachment lists of the spam-lists file " + path + " cannot be used (" + reason + ")";
}

// The entries as the file keeps them, GOOD before BAD; refused, naming the first, while an entry
// is no type.
platform::Result<std::vector<std::pair<const char*, std::string>>> AttachmentEntries(const CMasterConfig& config)
{
    std::vector<std::pair<const char*, std::string>> entries;
    for (const auto& [name, types] : {std::pair{"GOOD", &config.m_goodTypes}, std::pair{"BAD", &config.m_badTypes}})
        for (const std::string& written : *types) {
            AttachmentType type = ReadAttachmentType(written);
            if (!type.IsType())
                return platform::PermanentFailure("the attachment lists are not written, <" + std::string(name) +
                                                  " TYPE=\"" + written + "\"/> is no type: " + type.fault);
            entries.emplace_back(name, std::move(type.type));
        }
    return entries;
}

void WriteAttachmentLists(const std::vector<std::pair<const char*, std::string>>& entries, XmlElement& root)
{
    for (const XmlElement& old : root.Children("AttachmentList"))
        root.RemoveChild(old);
    XmlElement list = root.AppendChild("AttachmentList");
    for (const auto& [name, type] : entries)
        list.AppendChild(name).SetAttribute("TYPE", type);
}

}  // namespace

int CMasterConfig::LoadSpamListsXML(const std::string& folder, const FileContext& context)
{
    const std::string path = (folder.empty() ? m_strDataFolder : folder) + kSpamListsFile;
    XmlDocument document;
    LoadedLists loaded = LoadLists(document, path, XmlComments::Drop);
    m_spamListsFault.clear();
    m_attachmentListsFault.clear();
    if (loaded.missing) {
        LogConfigLine(context.log, "Error : LoadSpamListsXML not found " + path);
        return 0;
    }
    if (!loaded.reason.empty()) {
        // No list read in part is used: the steps that need the lists wait until it is mended.
        loaded.lists = {};
        m_spamListsFault = UnreadableText(path, loaded.reason);
        LogConfigLine(context.log, "Error on LoadSpamListsXML: " + m_spamListsFault);
    } else if (!loaded.lists.attachmentFault.empty()) {
        m_attachmentListsFault = UnusableAttachmentListsText(path, loaded.lists.attachmentFault);
        LogConfigLine(context.log, "Error on LoadSpamListsXML: " + m_attachmentListsFault);
    }
    m_regexList = std::move(loaded.lists.regexes);
    m_keywordList = std::move(loaded.lists.keywords);
    m_goodTypes = std::move(loaded.lists.goodTypes);
    m_badTypes = std::move(loaded.lists.badTypes);
    return m_spamListsFault.empty() ? 1 : 0;
}

platform::Result<void> CMasterConfig::SaveSpamListsXML(const FileContext& context)
{
    const std::string path = m_strDataFolder + kSpamListsFile;
    XmlDocument document;
    // A file that could not be read, when it was read or now, may hold the admin's lists: only
    // the admin can mend it, so it is never replaced, and needs no backup.
    if (m_spamListsFault.empty()) {
        if (const LoadedLists loaded = LoadLists(document, path, XmlComments::Keep); !loaded.reason.empty()) {
            m_spamListsFault = UnreadableText(path, loaded.reason);
            LogConfigLine(context.log, "SaveSpamListsXML: " + m_spamListsFault);
        }
    }
    if (!m_spamListsFault.empty())
        return platform::PermanentFailure(m_spamListsFault + "; it is left as it is");
    XmlElement root = document.GetOrCreateRoot(kRoot);
    // The regex and keyword lists have no editor: they stay exactly as the file has them.
    if (m_bAttachmentListsChanged) {
        const auto entries = AttachmentEntries(*this);
        if (!entries) {
            LogConfigLine(context.log, "SaveSpamListsXML: " + entries.Error().text);
            return entries.Error();
        }
        WriteAttachmentLists(entries.Value(), root);
    }
    if (auto saved = document.Save(path); !saved) {
        LogConfigLine(context.log, "SaveSpamListsXML: " + saved.Error().text);
        return saved;
    }
    if (m_bAttachmentListsChanged)
        m_attachmentListsFault.clear();
    m_bAttachmentListsChanged = 0;
    return {};
}
