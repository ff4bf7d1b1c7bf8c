#include "rss/FeedElementName.h"

#include <algorithm>
#include <initializer_list>

#include "util/Text.h"

namespace kvRSSFramework {

namespace {

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

constexpr const char* kRss090Namespace = "http://my.netscape.com/rdf/simple/0.9/";
constexpr const char* kRss090ChannelNamespace = "http://channel.netscape.com/rdf/simple/0.9/";
constexpr const char* kRss10Namespace = "http://purl.org/rss/1.0/";
constexpr const char* kRss10NamespaceWithoutSlash = "http://purl.org/rss/1.0";
constexpr const char* kUserlandRss2Namespace = "http://backend.userland.com/rss2";
constexpr const char* kDublinCore11Namespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kDublinCore10Namespace = "http://purl.org/dc/elements/1.0/";

bool IsOneOf(const xmlChar* space, std::initializer_list<const char*> namespaces)
{
    return std::any_of(namespaces.begin(), namespaces.end(),
                       [space](const char* known) { return util::EqualsNoCase(Chars(space), known); });
}

bool IsRootNamespace(const xmlChar* space, const xmlChar* rootNamespace)
{
    return xmlStrEqual(space, rootNamespace) != 0;
}

ElementName ByRssNamespaces(const xmlNode* element, const xmlChar* rootNamespace)
{
    const std::string name = util::ToLower(Chars(element->name));
    if (element->ns == nullptr || element->ns->href == nullptr)
        return {name};
    const xmlChar* space = element->ns->href;
    const xmlChar* prefix = element->ns->prefix;
    if (IsOneOf(space, {kDublinCore11Namespace, kDublinCore10Namespace}) ||
        (prefix != nullptr && util::EqualsNoCase(Chars(prefix), "dc")))
        return {"dc:" + name};
    if (IsRootNamespace(space, rootNamespace) ||
        IsOneOf(space, {kRss090Namespace, kRss090ChannelNamespace, kRss10Namespace, kRss10NamespaceWithoutSlash,
                        kUserlandRss2Namespace}))
        return {name};
    if (prefix == nullptr)
        return {name, true};
    return {};
}

ElementName ByRootNamespaces(const xmlNode* element, const xmlChar* rootNamespace)
{
    const std::string name = util::ToLower(Chars(element->name));
    if (element->ns == nullptr || element->ns->href == nullptr)
        return {name};
    const xmlChar* space = element->ns->href;
    if (IsRootNamespace(space, rootNamespace) || IsOneOf(space, {kRss090Namespace, kRss10Namespace}))
        return {name};
    if (IsOneOf(space, {kDublinCore11Namespace}))
        return {"dc:" + name};
    return {};
}

}  // namespace

ElementName NameOfElement(const xmlNode* element, ElementNaming naming, const xmlChar* rootNamespace)
{
    switch (naming) {
    case ElementNaming::RssNamespaces:
        return ByRssNamespaces(element, rootNamespace);
    case ElementNaming::RootNamespaces:
        return ByRootNamespaces(element, rootNamespace);
    case ElementNaming::WrittenNames:
        break;
    }
    return {util::ToLower(WrittenName(element))};
}

std::string WrittenName(const xmlNode* element)
{
    std::string name = Chars(element->name);
    if (element->ns != nullptr && element->ns->prefix != nullptr)
        name = Chars(element->ns->prefix) + (":" + name);
    return name;
}

std::string_view LocalName(const xmlNode* element)
{
    const std::string_view name = Chars(element->name);
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace kvRSSFramework
