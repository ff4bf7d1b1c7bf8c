#include "rss/FeedDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>
#include <memory>
#include <string>

#include "util/Text.h"

namespace kvRSSFramework {

namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The name as the document writes it: "dc:creator", lower-cased for the comparisons.
std::string NameOf(const xmlNode* node)
{
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    return util::ToLower(name);
}

// Text and CDATA of the node and its descendants. Entity references are skipped: the parser
// keeps the predefined ones (&amp; ...) as text already, and a document's own entities are
// the road to exponential growth.
void AppendText(const xmlNode* node, std::string& text)
{
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content != nullptr)
            text += reinterpret_cast<const char*>(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            AppendText(child, text);
    }
}

std::string TextOf(const xmlNode* node)
{
    std::string text;
    AppendText(node, text);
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

constexpr const char* kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// An RSS 1.0 item names itself in its rdf:about attribute.
std::string AboutOf(const xmlNode* item)
{
    xmlChar* about = xmlGetNsProp(item, reinterpret_cast<const xmlChar*>("about"),
                                  reinterpret_cast<const xmlChar*>(kRdfNamespace));
    if (about == nullptr)
        return {};
    std::string text = reinterpret_cast<const char*>(about);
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
void Store(const xmlNode* node, const std::string& name, const FieldOf<Record> (&fields)[N], Record& record)
{
    for (const FieldOf<Record>& entry : fields)
        if (name == entry.name)
            record.*entry.field = TextOf(node);
}

// Each child element by its name; a child that occurs twice leaves its last text.
template <class Record, size_t N>
void ReadChildren(const xmlNode* parent, const FieldOf<Record> (&fields)[N], Record& record)
{
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (IsElement(child))
            Store(child, NameOf(child), fields, record);
}

bool IsChannelTitle(const xmlNode* node, const std::string& name)
{
    return name == "title" && node->parent != nullptr && IsElement(node->parent) && NameOf(node->parent) == "channel";
}

void Walk(const xmlNode* node, CFeedSource& channel, std::vector<CFeedItem>& items)
{
    for (; node != nullptr; node = node->next) {
        if (!IsElement(node))
            continue;
        const std::string name = NameOf(node);
        if (name == "image") {
            ReadChildren(node, kImageFields, channel);
        } else if (name == "item") {
            CFeedItem& item = items.emplace_back();
            ReadChildren(node, kItemFields, item);
            item.about = AboutOf(node);
        } else if (IsChannelTitle(node, name)) {
            channel.title = TextOf(node);
        } else {
            Store(node, name, kChannelFields, channel);
        }
        // The children of an item or image element are walked too, so a channel field
        // inside an item replaces the channel's value.
        Walk(node->children, channel, items);
    }
}

}  // namespace

platform::Result<std::vector<CFeedItem>> ParseFeedDocument(std::string_view bytes, CFeedSource& channel)
{
    // NONET: nothing from the network. Neither NOENT nor DTDLOAD: external entities and DTDs
    // stay unread. NOERROR/NOWARNING: the parser prints nothing; the error comes back below.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return platform::PermanentFailure("not an XML document: too large");
    xmlResetLastError();
    Document document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kOptions),
                      &xmlFreeDoc);
    if (document == nullptr) {
        const xmlError* error = xmlGetLastError();
        std::string text = error != nullptr && error->message != nullptr ? util::Trim(error->message) : "no document";
        if (error != nullptr)
            text += " (line " + std::to_string(error->line) + ")";
        return platform::PermanentFailure("not an XML document: " + text);
    }
    CFeedSource parsed = channel;
    std::vector<CFeedItem> items;
    Walk(xmlDocGetRootElement(document.get()), parsed, items);
    channel = std::move(parsed);
    return items;
}

}  // namespace kvRSSFramework
