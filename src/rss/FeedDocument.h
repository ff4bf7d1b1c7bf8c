// ParseFeedDocument: reads an RSS 2.0 or RSS 1.0 (RDF) document into the channel fields of a
// feed record and the list of its items in document order. A pure function over bytes; any
// thread.
//
// The walk: channel elements (copyright, language, webMaster, lastBuildDate, ttl, generator)
// are taken at any depth, the channel title only as a child of the channel, the image's
// children from an image element, and items at any depth (RSS 2.0 nests them in the channel,
// RDF puts them beside it), each with its guid and its rdf:about attribute. Names compare
// without regard to case and with their prefix ("dc:creator"). An element's text is the text of
// its descendants.
//
// The XML parser never reads anything from the network or the disk: no DTD is loaded, no
// external entity is fetched, and entities a document declares itself are left out of the
// texts, so a small document cannot grow into a huge text.
// Fails (Permanent, with the parser's message) when the bytes are not a well-formed document;
// the feed record is then unchanged.
#pragma once

#include <string_view>
#include <vector>

#include "config/CFeedSource.h"
#include "platform/Result.h"

namespace kvRSSFramework {

[[nodiscard]] platform::Result<std::vector<CFeedItem>> ParseFeedDocument(std::string_view bytes, CFeedSource& channel);

}  // namespace kvRSSFramework
