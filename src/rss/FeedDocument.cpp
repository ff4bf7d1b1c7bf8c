#include "rss/FeedDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>
#include <memory>
#include <string>

#include "util/Charset.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

constexpr const char* kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kRss090Namespace = "http://my.netscape.com/rdf/simple/0.9/";
constexpr const char* kRss10Namespace = "http://purl.org/rss/1.0/";
constexpr const char* kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";

// How texts take a reference to an entity the document does not declare.
enum class Entities { FromHtmlTable, LeftOut };

// What the walk of one document needs to know besides the node.
struct Reading {
    const xmlChar* rootNamespace = nullptr;  // the root element's namespace; null for none
    Entities entities = Entities::FromHtmlTable;
};

// The name as the document writes it ("atom:feed"): how a line names a root that is no RSS.
std::string WrittenName(const xmlNode* node)
{
    std::string name = Chars(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = Chars(node->ns->prefix) + (":" + name);
    return name;
}

// The local name; an element whose prefix the document never declared keeps it in its name.
std::string_view LocalName(const xmlNode* node)
{
    const std::string_view name = Chars(node->name);
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The name an element is known by, lower-cased: an RSS element's local name ("pubdate"), a Dublin
// Core element's as "dc:creator" whatever prefix the document gives it; empty for an element of
// another namespace ("itunes:title"). An element whose prefix is undeclared is in no namespace
// and keeps its prefix ("dc:creator" stays known, "itunes:title" matches no field).
std::string FieldName(const xmlNode* node, const Reading& reading)
{
    const std::string name = util::ToLower(Chars(node->name));
    if (node->ns == nullptr || node->ns->href == nullptr)
        return name;
    const xmlChar* space = node->ns->href;
    if (xmlStrEqual(space, reading.rootNamespace) != 0 || util::EqualsNoCase(Chars(space), kRss090Namespace) ||
        util::EqualsNoCase(Chars(space), kRss10Namespace))
        return name;
    if (util::EqualsNoCase(Chars(space), kDublinCoreNamespace))
        return "dc:" + name;
    return {};
}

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

std::string TextOf(const xmlNode* node, Entities entities = Entities::FromHtmlTable)
{
    std::string text;
    AppendText(node, entities, text);
    return text;
}

// Whether a text below the node holds a reference the table of HTML entities turns into a
// character.
bool HoldsHtmlEntity(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (HtmlEntity(child) || (child->type == XML_ELEMENT_NODE && HoldsHtmlEntity(child)))
            return true;
    return false;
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

// Taken at any depth; the channel title is handled apart.
constexpr FieldOf<CFeedSource> kChannelFields[] = {
    {"copyright", &CFeedSource::copyright},         {"language", &CFeedSource::feedlanguage},
    {"webmaster", &CFeedSource::webmaster},         {"lastbuilddate", &CFeedSource::lastbuilddate},
    {"ttl", &CFeedSource::ttl},                     {"generator", &CFeedSource::generator},
};

// Stores the node's text into the field its name selects, if any.
template <class Record, size_t N>
void Store(const xmlNode* node, const std::string& name, const FieldOf<Record> (&fields)[N], Record& record,
           Entities entities = Entities::FromHtmlTable)
{
    for (const FieldOf<Record>& entry : fields)
        if (name == entry.name)
            record.*entry.field = TextOf(node, entities);
}

// Each child element by its name; a child that occurs twice leaves its last text.
template <class Record, size_t N>
void ReadChildren(const xmlNode* parent, const FieldOf<Record> (&fields)[N], const Reading& reading, Record& record)
{
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (IsElement(child))
            Store(child, FieldName(child, reading), fields, record, reading.entities);
}

CFeedItem ReadItem(const xmlNode* node, const Reading& reading)
{
    CFeedItem item;
    ReadChildren(node, kItemFields, reading, item);
    item.about = AboutOf(node);
    return item;
}

DocumentItem ReadDocumentItem(const xmlNode* node, const Reading& reading)
{
    DocumentItem read{ReadItem(node, reading), std::nullopt};
    if (HoldsHtmlEntity(node))
        read.withoutEntities = ReadItem(node, {reading.rootNamespace, Entities::LeftOut});
    return read;
}

bool IsChannelTitle(const xmlNode* node, const std::string& name, const Reading& reading)
{
    return name == "title" && node->parent != nullptr && IsElement(node->parent) &&
           FieldName(node->parent, reading) == "channel";
}

void Walk(const xmlNode* node, const Reading& reading, CFeedSource& channel, std::vector<DocumentItem>& items)
{
    for (; node != nullptr; node = node->next) {
        if (!IsElement(node))
            continue;
        const std::string name = FieldName(node, reading);
        if (name == "image")
            ReadChildren(node, kImageFields, reading, channel);
        else if (name == "item")
            items.push_back(ReadDocumentItem(node, reading));
        else if (IsChannelTitle(node, name, reading))
            channel.title = TextOf(node);
        else
            Store(node, name, kChannelFields, channel);
        // The children of an item or image element are walked too, so a channel field
        // inside an item replaces the channel's value.
        Walk(node->children, reading, channel, items);
    }
}

// The bytes from the first '<' on where only white space stands before it, after a byte order
// mark, which stays; `bytes` itself otherwise.
std::string_view WithoutLeadingBlanks(std::string_view bytes, std::string& copy)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const size_t start = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const size_t first = bytes.find_first_not_of(" \t\r\n", start);
    if (first == start || first == std::string_view::npos || bytes[first] != '<')
        return bytes;
    if (start == 0)
        return bytes.substr(first);
    copy = std::string(kByteOrderMark) + std::string(bytes.substr(first));
    return copy;
}

bool IsRssRoot(const xmlNode* root)
{
    const std::string_view name = LocalName(root);
    return util::EqualsNoCase(name, "rss") || util::EqualsNoCase(name, "rdf");
}

}  // namespace

platform::Result<std::vector<DocumentItem>> ParseFeedDocument(std::string_view bytes, CFeedSource& channel)
{
    // NONET: nothing from the network. Neither NOENT nor DTDLOAD: external entities and DTDs
    // stay unread. NOERROR/NOWARNING: the parser prints nothing; the error comes back below.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::string copy;
    bytes = WithoutLeadingBlanks(bytes, copy);
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return platform::PermanentFailure("not an XML document: too large");
    xmlResetLastError();
    Document document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kOptions),
                      &xmlFreeDoc);
    if (document == nullptr) {
        const xmlError* error = xmlGetLastError();
        // The parser sets no error for an empty text.
        std::string text = error != nullptr && error->message != nullptr ? util::Trim(error->message)
                           : bytes.empty()                               ? "the answer is empty"
                                                                         : "no document";
        if (error != nullptr)
            text += " (line " + std::to_string(error->line) + ")";
        return platform::PermanentFailure("not an XML document: " + text);
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr)
        return platform::PermanentFailure("not an XML document: no root element");
    if (!IsRssRoot(root))
        return platform::PermanentFailure("root element '" + WrittenName(root) + "', not an RSS document");
    const Reading reading{root->ns != nullptr ? root->ns->href : nullptr};
    CFeedSource parsed = channel;
    std::vector<DocumentItem> items;
    Walk(root, reading, parsed, items);
    channel = std::move(parsed);
    return items;
}

}  // namespace kvRSSFramework
