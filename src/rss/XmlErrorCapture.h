// XmlErrorCapture: while it lives, every error and warning libxml2 raises on this thread (the
// parser's, through the parser context handed to Attach, and those of the tree and string
// functions, which know no context) comes here instead of going to standard error: the
// parser writes nothing by itself, and the caller words what is shown. It keeps whether memory
// ran out (an error of code XML_ERR_NO_MEMORY, which libxml2 raises also where it hands back a
// document cut short) and the last error's message and line. Made on the stack around one
// parse and the walk of its document; one thread; the handlers it installs are restored when it
// goes. Collecting allocates nothing and throws nothing.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <array>
#include <string>

namespace kvRSSFramework {

class XmlErrorCapture {
public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

    // The context's errors come here too (its own handler goes before the thread's).
    void Attach(xmlParserCtxt& context);

    bool OutOfMemory() const { return m_outOfMemory; }
    bool HasError() const { return m_hasError; }
    // The last error's message, trimmed (empty when it had none), and its line.
    std::string LastMessage() const;
    int LastLine() const { return m_lastLine; }

private:
    static void CollectOfContext(void* context, xmlErrorPtr error);
    static void Collect(void* capture, xmlErrorPtr error);
    void Keep(const xmlError& error);

    bool m_outOfMemory = false;
    bool m_hasError = false;
    std::array<char, 512> m_lastMessage{};
    int m_lastLine = 0;
    xmlStructuredErrorFunc m_formerStructured;
    void* m_formerStructuredContext;
    xmlGenericErrorFunc m_formerGeneric;
    void* m_formerGenericContext;
};

}  // namespace kvRSSFramework
