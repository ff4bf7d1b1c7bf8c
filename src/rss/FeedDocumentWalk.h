// FeedDocumentWalk: the walk of a parsed RSS document (FeedDocument.h) into the channel fields
// of a feed record and the items, each also as the readings of earlier releases read it. One
// walk per document; any thread; libxml2's allocation failures are the caller's to watch.
//
// Channel elements (copyright, language, webMaster, lastBuildDate, ttl, generator) are taken at
// any depth, the channel title only as a child of the channel, the image's children from an
// image element, and items at any depth (RSS 2.0 nests them in the channel, RDF puts them
// beside it), each with its guid and its rdf:about attribute. An element's text is the text of
// its descendants. Elements are named as FeedElementName.h says; among the children of one
// item or image, and for the channel fields over the whole document, an element named as a
// fallback fills its field only where no RSS or Dublin Core element fills it, whatever their
// order; otherwise an element that occurs twice leaves its last text (author and dc:creator
// fill one field).
//
// A reference to an HTML entity the document does not declare itself (RSS 0.91 declares them
// in its DTD, which is never loaded: &eacute;, &nbsp;, ...) becomes its character from
// libxml2's built-in table of HTML entities; a reference to any other entity is left out of
// the texts, so a small document cannot grow into a huge text.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "rss/FeedDocument.h"

namespace kvRSSFramework {

class FeedDocumentWalk {
public:
    // Fills `channel` as the walk goes.
    FeedDocumentWalk(const xmlNode* root, CFeedSource& channel);

    // Walks `root` and everything below it.
    void Walk();

    std::vector<DocumentItem>& Items() { return m_items; }
    // Where elements whose local name is "item" (any case, any prefix) were found and none of
    // them read as an item: what names them ("3 elements 'x:item' in namespace N, none read as
    // an RSS item"); empty otherwise.
    std::string UnreadItemElements() const;

private:
    // Elements of one written name and namespace not read as items.
    struct UnreadItems {
        std::string writtenName;
        std::string space;  // empty: none
        int count = 0;
    };

    void WalkSiblings(const xmlNode* first);
    void ReadElement(const xmlNode* element);
    bool IsChannelTitle(const xmlNode* element, const std::string& name) const;
    void NoteUnreadItem(const xmlNode* element);

    const xmlNode* m_root;
    const xmlChar* m_rootNamespace;  // null for none
    CFeedSource& m_channel;
    std::vector<std::string CFeedSource::*> m_channelFieldsOfRss;  // channel fields an RSS element filled
    std::vector<DocumentItem> m_items;
    std::vector<UnreadItems> m_unreadItems;
};

}  // namespace kvRSSFramework
