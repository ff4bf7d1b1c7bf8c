// How a reading of a feed document names its elements: the name by which an element may fill a
// field of the channel or of an item. Pure functions over libxml2 nodes; any thread. Used by
// the document's walk only (FeedDocument.h).
//
// This version's reading (ElementNaming::RssNamespaces) knows an element by its local name,
// lower-cased, where it is in an RSS namespace: none (an undeclared prefix leaves the element in
// none, and its written name is kept: "dc:creator" is still known, "itunes:title" matches no
// field), the root element's, RSS 0.90 (two namespaces), RSS 1.0 (with or without its final
// '/') or the userland RSS 2.0 one; a Dublin Core element as "dc:<name>", by its namespace
// (1.1 or 1.0) or by its prefix "dc" as written. An element of another namespace written without
// a prefix (a default namespace on the channel, the item or the element itself) is known by its
// local name too, as a fallback: it fills a field only where no RSS or Dublin Core element does.
// One with a prefix of another namespace ("itunes:title", "atom:link") is no field.
//
// The two readings of earlier releases, which keys stored in feed lists may come from: by the
// name as written, prefix included (release 6130524), and by the RSS namespaces none, root's,
// RSS 0.90 and RSS 1.0 with its final '/' and Dublin Core 1.1 only, without fallbacks (release
// 8f54e3c).
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace kvRSSFramework {

enum class ElementNaming { RssNamespaces, WrittenNames, RootNamespaces };

struct ElementName {
    std::string name;       // lower case ("title", "dc:creator"); empty: the element is no field
    bool fallback = false;  // fills its field only where no RSS or Dublin Core element fills it
};

ElementName NameOfElement(const xmlNode* element, ElementNaming naming, const xmlChar* rootNamespace);

// The name as the document writes it ("atom:feed").
std::string WrittenName(const xmlNode* element);

// The local name, without a prefix: also an undeclared one, which the parser leaves in the name.
std::string_view LocalName(const xmlNode* element);

}  // namespace kvRSSFramework
