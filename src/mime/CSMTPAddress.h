// CSMTPAddress: one sender or recipient of a composed mail, a display name and an address.
// A copyable value; the message keeps its addresses by value. Any thread.
#pragma once

#include <string>
#include <string_view>

class CSMTPAddress {
public:
    CSMTPAddress() = default;
    // Parses "Name <a@b>", "\"Name\" <a@b>", "a@b (Name)" or a bare address.
    explicit CSMTPAddress(std::string_view text);
    CSMTPAddress(std::string name, std::string address);

    // The header form: "\"Name\" <a@b>", or the bare address without a name. A name that is
    // not plain printable ASCII (or holds a quote or backslash) becomes RFC 2047 words.
    std::string Format() const;

    std::string m_sFriendlyName;  // UTF-8
    std::string m_sEmailAddress;
};

// True when the address can stand between "<" and ">" in MAIL FROM or RCPT TO: no CR, LF,
// NUL, "<" or ">" (anything else is the server's to judge).
bool IsSafeEnvelopeAddress(std::string_view address);
