// PartNames: every file name a MIME part gives itself, as mail readers find them, and the type
// of a name. A reader may show any of them (one client the Content-Type's name, another the
// Content-Disposition's, one the RFC 2231 form, another the plain one), so the attachment rule
// judges them all. Pure functions on the parsed header lines; any thread; nothing fails: what
// cannot be read as one name says so in PartNames::unreadable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mime/MimePart.h"

namespace kvSpamScanFramework {

struct PartName {
    // As a reader shows it: RFC 2231 (charset and %XX) or RFC 2047 (encoded words) decoded into
    // UTF-8 (an encoded word ends at a NUL it decodes to; TypeOfName cuts at the first NUL).
    std::string decoded;
    // As the header line writes it (the sections of a continued RFC 2231 value joined), a NUL
    // shown as '_': a reader may show what follows it.
    std::string raw;
    bool fromDisposition = false;
};

struct PartNames {
    // Every value of "filename", "filename*", "name" and "name*" (names in any case) on every
    // Content-Disposition line, then on every Content-Type line. On a Content-Disposition line
    // its "filename*" comes first, then "filename", "name*", "name"; on a Content-Type line
    // "name*", "name", "filename*", "filename". An unquoted value that holds a blank gives two
    // names: the whole value and the value up to its first blank.
    std::vector<PartName> names;
    // Why one name cannot be read (an RFC 2231 value continued with a gap, a section number
    // given twice or more than 64 sections); empty when every name could be read.
    std::string unreadable;
};

PartNames NamesOfPart(const std::vector<_MimeHeaderLine>& headerLines);

// The type of a file name, lower-case (ASCII): the name cut at its first NUL, without trailing
// dots, blanks, tabs, '/' and '\\', without its path (up to the last '/' or '\\'), then the text
// after its last '.'; a name without a '.' is its own type. "setup.tar.exe." gives "exe".
std::string TypeOfName(std::string_view name);

}  // namespace kvSpamScanFramework
