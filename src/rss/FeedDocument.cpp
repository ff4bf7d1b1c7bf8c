#include "rss/FeedDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>
#include <memory>
#include <new>
#include <string>

#include "rss/FeedDocumentWalk.h"
#include "rss/FeedElementName.h"
#include "rss/XmlErrorCapture.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
using ParserContext = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;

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

// A document the parser handed back after memory ran out may be cut short: it is never read.
void ThrowIfOutOfMemory(const XmlErrorCapture& errors)
{
    if (errors.OutOfMemory())
        throw std::bad_alloc();
}

platform::Failure NoDocument(const XmlErrorCapture& errors, std::string_view bytes)
{
    if (bytes.empty())
        return platform::PermanentFailure("not an XML document: the answer is empty");
    std::string text = errors.LastMessage().empty() ? "no document" : errors.LastMessage();
    if (errors.HasError())
        text += " (line " + std::to_string(errors.LastLine()) + ")";
    return platform::PermanentFailure("not an XML document: " + text);
}

}  // namespace

platform::Result<std::vector<DocumentItem>> ParseFeedDocument(std::string_view bytes, CFeedSource& channel)
{
    // NONET: nothing from the network. Neither NOENT nor DTDLOAD: external entities and DTDs
    // stay unread. NOERROR/NOWARNING: the parser prints nothing; its errors come to `errors`.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::string copy;
    bytes = WithoutLeadingBlanks(bytes, copy);
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return platform::PermanentFailure("not an XML document: too large");
    XmlErrorCapture errors;
    const ParserContext context(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (context == nullptr)
        throw std::bad_alloc();
    errors.Attach(*context);
    const Document document(
        xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kOptions),
        &xmlFreeDoc);
    ThrowIfOutOfMemory(errors);
    if (document == nullptr)
        return NoDocument(errors, bytes);
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr)
        return platform::PermanentFailure("not an XML document: no root element");
    if (!IsRssRoot(root))
        return platform::PermanentFailure("root element '" + WrittenName(root) + "', not an RSS document");
    CFeedSource parsed = channel;
    FeedDocumentWalk walk(root, parsed);
    walk.Walk();
    // The walk's own calls (an attribute's value) may have found no memory as well.
    ThrowIfOutOfMemory(errors);
    if (const std::string unread = walk.UnreadItemElements(); !unread.empty())
        return platform::PermanentFailure(unread);
    channel = std::move(parsed);
    return std::move(walk.Items());
}

}  // namespace kvRSSFramework
