// ParseFeedDocument: reads an RSS document (RSS 0.9x and 2.0, root "rss"; RSS 0.90 and 1.0,
// root "rdf:RDF") into the channel fields of a feed record and the list of its items in
// document order. A pure function over bytes; any thread.
//
// A document is read where its root element's local name, without regard to case and in any
// namespace or none, is "rss" or "rdf"; any other root (Atom's "feed", an XHTML page's "html")
// is no RSS document. Its RSS elements are known by their local name (without regard to case)
// where they are in no namespace, in the root element's own namespace, or in the RSS 0.90 or
// 1.0 namespace, whatever prefix the document gives them; "dc:creator" by the Dublin Core
// namespace, whatever its prefix. Elements of other namespaces ("itunes:title") are not taken
// for RSS fields.
//
// The walk: channel elements (copyright, language, webMaster, lastBuildDate, ttl, generator)
// are taken at any depth, the channel title only as a child of the channel, the image's
// children from an image element, and items at any depth (RSS 2.0 nests them in the channel,
// RDF puts them beside it), each with its guid and its rdf:about attribute. An element's text
// is the text of its descendants.
//
// White space before the first '<' (after a byte order mark) is dropped: the parser refuses
// it, and feeds with blank lines before their XML declaration are common. The XML parser never
// reads anything from the network or the disk: no DTD is loaded and no external entity is
// fetched. A reference to an HTML entity the document does not declare itself (RSS 0.91
// declares them in its DTD: &eacute;, &nbsp;, ...) becomes its character from libxml2's
// built-in table of HTML entities; a reference to any other entity is left out of the texts,
// so a small document cannot grow into a huge text.
// Fails (Permanent) with the parser's message when the bytes are not a well-formed document,
// and with "root element '<name>', not an RSS document" for another root; the feed record is
// then unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "config/CFeedSource.h"
#include "platform/Result.h"

namespace kvRSSFramework {

struct DocumentItem {
    CFeedItem item;
    // The item as read with every entity reference left out of its texts, as builds before
    // the table of HTML entities read it; only where it holds a reference that the table knows.
    std::optional<CFeedItem> withoutEntities;
};

[[nodiscard]] platform::Result<std::vector<DocumentItem>> ParseFeedDocument(std::string_view bytes,
                                                                            CFeedSource& channel);

}  // namespace kvRSSFramework
