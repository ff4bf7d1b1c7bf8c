#include "net/CSSLException.h"

#include <openssl/err.h>

namespace kvEmailFramework {

std::string GetOpenSSLErrorText()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string TlsClosedText()
{
    const std::string queued = GetOpenSSLErrorText();
    return queued.empty() ? "the server closed the TLS session" : queued;
}

}  // namespace kvEmailFramework
