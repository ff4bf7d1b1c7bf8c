#include "rss/XmlErrorCapture.h"

#include <libxml/globals.h>

#include <cstring>

#include "util/Text.h"

namespace kvRSSFramework {

namespace {

// What libxml2 would print by itself (some places write to the generic channel directly) is
// dropped: every failure it raises also comes as a structured error.
void DropGenericError(void* /*context*/, const char* /*format*/, ...) {}

}  // namespace

XmlErrorCapture::XmlErrorCapture()
    : m_formerStructured(xmlStructuredError),
      m_formerStructuredContext(xmlStructuredErrorContext),
      m_formerGeneric(xmlGenericError),
      m_formerGenericContext(xmlGenericErrorContext)
{
    xmlSetStructuredErrorFunc(this, &XmlErrorCapture::Collect);
    xmlSetGenericErrorFunc(this, &DropGenericError);
}

XmlErrorCapture::~XmlErrorCapture()
{
    xmlSetStructuredErrorFunc(m_formerStructuredContext, m_formerStructured);
    xmlSetGenericErrorFunc(m_formerGenericContext, m_formerGeneric);
}

// The parser hands its handler the context's userData, which its SAX callbacks need as the
// context itself: the capture travels in _private.
void XmlErrorCapture::Attach(xmlParserCtxt& context)
{
    context._private = this;
    context.sax->serror = &XmlErrorCapture::CollectOfContext;
}

void XmlErrorCapture::CollectOfContext(void* context, xmlErrorPtr error)
{
    Collect(static_cast<xmlParserCtxt*>(context)->_private, error);
}

void XmlErrorCapture::Collect(void* capture, xmlErrorPtr error)
{
    if (capture != nullptr && error != nullptr)
        static_cast<XmlErrorCapture*>(capture)->Keep(*error);
}

// Called from inside libxml2, possibly with no memory left: copies into its own buffer only.
void XmlErrorCapture::Keep(const xmlError& error)
{
    m_hasError = true;
    if (error.code == XML_ERR_NO_MEMORY)
        m_outOfMemory = true;
    m_lastLine = error.line;
    m_lastMessage.fill('\0');
    if (error.message != nullptr)
        std::strncpy(m_lastMessage.data(), error.message, m_lastMessage.size() - 1);
}

std::string XmlErrorCapture::LastMessage() const { return util::Trim(m_lastMessage.data()); }

}  // namespace kvRSSFramework
