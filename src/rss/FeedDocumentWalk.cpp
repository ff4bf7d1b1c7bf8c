#include "rss/FeedDocumentWalk.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <optional>
#include <span>

#include "rss/FeedElementName.h"
#include "util/Charset.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

constexpr const char* kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// How texts take a reference to an entity the document does not declare.
enum class Entities { FromHtmlTable, LeftOut };

// The character of an entity reference to an HTML entity ("eacute") the document does not
// declare (the parser links a declared one to its declaration); none for any other reference.
std::optional<char32_t> HtmlEntity(const xmlNode* reference)
{
    if (reference->type != XML_ENTITY_REF_NODE || reference->children != nullptr)
        return std::nullopt;
    const htmlEntityDesc* entity = htmlEntityLookup(reference->name);
    return entity == nullptr ? std::nullopt : std::optional<char32_t>(entity->value);
}

// Text and CDATA of the node and its descendants. The parser keeps the predefined entities
// (&amp; ...) as text already; a reference to an HTML entity the document does not declare (its
// DTD, never loaded, does) takes the table's character, and any other is left out: a document's
// own entities are the road to exponential growth.
void AppendText(const xmlNode* node, Entities entities, std::string& text)
{
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content != nullptr)
            text += Chars(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            AppendText(child, entities, text);
        else if (entities == Entities::FromHtmlTable)
            if (const auto character = HtmlEntity(child))
                util::AppendUtf8(text, *character);
    }
}

std::string TextOf(const xmlNode* node, Entities entities)
{
    std::string text;
    AppendText(node, entities, text);
    return text;
}

bool IsElement(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

// Element name (lower case) and the field that takes its text.
template <class Record>
struct FieldOf {
    const char* name;
    std::string Record::*field;
};

constexpr FieldOf<CFeedSource> kImageFields[] = {
    {"title", &CFeedSource::imagetitle},   {"url", &CFeedSource::imageurl},
    {"link", &CFeedSource::imagelink},     {"width", &CFeedSource::imagewidth},
    {"height", &CFeedSource::imageheight}, {"description", &CFeedSource::imagedescription},
};

// author and dc:creator share one field: the later of the two in the item wins.
constexpr FieldOf<CFeedItem> kItemFields[] = {
    {"author", &CFeedItem::author}, {"dc:creator", &CFeedItem::author}, {"category", &CFeedItem::category},
    {"description", &CFeedItem::description}, {"link", &CFeedItem::link}, {"pubdate", &CFeedItem::pubdate},
    {"subject", &CFeedItem::subject},         {"title", &CFeedItem::title}, {"guid", &CFeedItem::guid},
};

// Taken at any depth; the channel title is handled apart.
constexpr FieldOf<CFeedSource> kChannelFields[] = {
    {"copyright", &CFeedSource::copyright},         {"language", &CFeedSource::feedlanguage},
    {"webmaster", &CFeedSource::webmaster},         {"lastbuilddate", &CFeedSource::lastbuilddate},
    {"ttl", &CFeedSource::ttl},                     {"generator", &CFeedSource::generator},
};

constexpr FieldOf<CFeedSource> kChannelTitle[] = {{"title", &CFeedSource::title}};

// The fields of a record that an element of an RSS namespace or of Dublin Core filled.
template <class Record>
using FilledByRss = std::vector<std::string Record::*>;

// Stores the element's text into the field its name selects, if any; an element named as a
// fallback only into a field that no RSS or Dublin Core element filled, and such an element
// replaces what a fallback stored before it.
template <class Record>
void Fill(const xmlNode* element, const ElementName& name, std::span<const FieldOf<Record>> fields, Record& record,
          FilledByRss<Record>& filled, Entities entities)
{
    for (const FieldOf<Record>& entry : fields) {
        if (name.name != entry.name)
            continue;
        const bool byRss = std::find(filled.begin(), filled.end(), entry.field) != filled.end();
        if (name.fallback && byRss)
            continue;
        record.*entry.field = TextOf(element, entities);
        if (!name.fallback && !byRss)
            filled.push_back(entry.field);
    }
}

// Each child element by its name, for the fields of one record.
template <class Record>
void ReadChildren(const xmlNode* parent, std::span<const FieldOf<Record>> fields, ElementNaming naming,
                  const xmlChar* rootNamespace, Record& record, Entities entities)
{
    FilledByRss<Record> filled;
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (IsElement(child))
            Fill(child, NameOfElement(child, naming, rootNamespace), fields, record, filled, entities);
}

// An RSS 1.0 item names itself in its rdf:about attribute.
std::string AboutOf(const xmlNode* item)
{
    xmlChar* about = xmlGetNsProp(item, reinterpret_cast<const xmlChar*>("about"),
                                  reinterpret_cast<const xmlChar*>(kRdfNamespace));
    if (about == nullptr)
        return {};
    std::string text = Chars(about);
    xmlFree(about);
    return text;
}

// The release that read items by their written names left every entity reference out.
CFeedItem ReadItem(const xmlNode* element, ElementNaming naming, const xmlChar* rootNamespace)
{
    const Entities entities = naming == ElementNaming::WrittenNames ? Entities::LeftOut : Entities::FromHtmlTable;
    CFeedItem item;
    ReadChildren<CFeedItem>(element, kItemFields, naming, rootNamespace, item, entities);
    item.about = AboutOf(element);
    return item;
}

bool SameFields(const CFeedItem& a, const CFeedItem& b)
{
    return a.guid == b.guid && a.about == b.about && a.author == b.author && a.category == b.category &&
           a.description == b.description && a.link == b.link && a.pubdate == b.pubdate && a.subject == b.subject &&
           a.title == b.title;
}

// The item as an earlier reading read it; none where that reading took the element for no item
// or read it as `item` is. Kept only where it differs, as a copy of every text costs memory a
// large feed may not have.
std::optional<CFeedItem> FormerReading(const xmlNode* element, ElementNaming naming, const xmlChar* rootNamespace,
                                       const CFeedItem& item)
{
    if (NameOfElement(element, naming, rootNamespace).name != "item")
        return std::nullopt;
    CFeedItem former = ReadItem(element, naming, rootNamespace);
    if (SameFields(former, item))
        return std::nullopt;
    return former;
}

}  // namespace

FeedDocumentWalk::FeedDocumentWalk(const xmlNode* root, CFeedSource& channel)
    : m_root(root), m_rootNamespace(root->ns != nullptr ? root->ns->href : nullptr), m_channel(channel)
{
}

void FeedDocumentWalk::Walk() { WalkSiblings(m_root); }

void FeedDocumentWalk::WalkSiblings(const xmlNode* first)
{
    for (const xmlNode* node = first; node != nullptr; node = node->next)
        if (IsElement(node)) {
            ReadElement(node);
            // The children of an item or image element are walked too, so a channel field
            // inside an item replaces the channel's value.
            WalkSiblings(node->children);
        }
}

void FeedDocumentWalk::ReadElement(const xmlNode* element)
{
    const ElementName name = NameOfElement(element, ElementNaming::RssNamespaces, m_rootNamespace);
    if (name.name == "image") {
        ReadChildren<CFeedSource>(element, kImageFields, ElementNaming::RssNamespaces, m_rootNamespace, m_channel,
                                  Entities::FromHtmlTable);
    } else if (name.name == "item") {
        CFeedItem item = ReadItem(element, ElementNaming::RssNamespaces, m_rootNamespace);
        std::optional<CFeedItem> byWrittenNames =
            FormerReading(element, ElementNaming::WrittenNames, m_rootNamespace, item);
        std::optional<CFeedItem> byRootNamespaces =
            FormerReading(element, ElementNaming::RootNamespaces, m_rootNamespace, item);
        m_items.push_back({std::move(item), std::move(byWrittenNames), std::move(byRootNamespaces)});
        return;
    } else if (IsChannelTitle(element, name.name)) {
        Fill<CFeedSource>(element, name, kChannelTitle, m_channel, m_channelFieldsOfRss, Entities::FromHtmlTable);
    } else {
        Fill<CFeedSource>(element, name, kChannelFields, m_channel, m_channelFieldsOfRss, Entities::FromHtmlTable);
    }
    if (util::EqualsNoCase(LocalName(element), "item"))
        NoteUnreadItem(element);
}

bool FeedDocumentWalk::IsChannelTitle(const xmlNode* element, const std::string& name) const
{
    return name == "title" && element->parent != nullptr && IsElement(element->parent) &&
           NameOfElement(element->parent, ElementNaming::RssNamespaces, m_rootNamespace).name == "channel";
}

void FeedDocumentWalk::NoteUnreadItem(const xmlNode* element)
{
    const std::string writtenName = WrittenName(element);
    const std::string space = element->ns != nullptr && element->ns->href != nullptr ? Chars(element->ns->href) : "";
    const auto same = std::find_if(m_unreadItems.begin(), m_unreadItems.end(), [&](const UnreadItems& unread) {
        return unread.writtenName == writtenName && unread.space == space;
    });
    if (same != m_unreadItems.end())
        ++same->count;
    else
        m_unreadItems.push_back({writtenName, space, 1});
}

std::string FeedDocumentWalk::UnreadItemElements() const
{
    if (!m_items.empty() || m_unreadItems.empty())
        return {};
    std::string text;
    for (const UnreadItems& unread : m_unreadItems) {
        if (!text.empty())
            text += &unread == &m_unreadItems.back() ? " and " : ", ";
        text += std::to_string(unread.count) + (unread.count == 1 ? " element '" : " elements '") +
                unread.writtenName + "' " +
                (unread.space.empty() ? "in no namespace (its prefix is not declared)" : "in namespace " + unread.space);
    }
    return text + ", none read as an RSS item";
}

}  // namespace kvRSSFramework
