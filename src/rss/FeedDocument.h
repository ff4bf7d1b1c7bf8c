// ParseFeedDocument: reads an RSS document (RSS 0.9x and 2.0, root "rss"; RSS 0.90 and 1.0,
// root "rdf:RDF") into the channel fields of a feed record and the list of its items in
// document order (FeedDocumentWalk.h says which elements fill which fields, FeedElementName.h
// how elements are named). A pure function over bytes; any thread.
//
// A document is read where its root element's local name, without regard to case and in any
// namespace or none, is "rss" or "rdf"; any other root (Atom's "feed", an XHTML page's "html")
// is no RSS document. Each item also comes as the two earlier releases read it (DocumentItem),
// so that keys stored by them are known (NewItems.h).
//
// White space before the first '<' (after a byte order mark) is dropped: the parser refuses
// it, and feeds with blank lines before their XML declaration are common. The XML parser never
// reads anything from the network or the disk: no DTD is loaded and no external entity is
// fetched. It writes nothing to standard error: its messages come back in the failure's text.
// Errors after which the tree is whole (an entity the document does not declare, a prefix it
// does not declare, warnings) change nothing.
// Fails (Permanent) with the parser's message when the bytes are not a well-formed document,
// with "root element '<name>', not an RSS document" for another root, and where elements
// whose local name is "item" are found but none of them is read as an item, naming them ("3
// elements 'x:item' in namespace N, none read as an RSS item"); the feed record is then
// unchanged. A document without any such element is read without items.
// Throws: std::bad_alloc where memory ran out while the document was parsed or walked, also
// where the parser handed back a document cut short; the feed record is then unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "config/CFeedSource.h"
#include "platform/Result.h"

namespace kvRSSFramework {

struct DocumentItem {
    CFeedItem item;
    // The item as earlier releases read it, where they took its element for an item and read
    // it otherwise than `item` is; lists they wrote hold the keys of these readings: by the names as written with every entity
    // reference left out (release 6130524), and by the root's, the RSS 0.90 and the RSS 1.0
    // namespaces, with HTML entities from the table (release 8f54e3c).
    std::optional<CFeedItem> byWrittenNames;
    std::optional<CFeedItem> byRootNamespaces;
};

[[nodiscard]] platform::Result<std::vector<DocumentItem>> ParseFeedDocument(std::string_view bytes,
                                                                            CFeedSource& channel);

}  // namespace kvRSSFramework
