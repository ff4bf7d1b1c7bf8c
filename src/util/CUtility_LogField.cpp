#include "util/CUtility.h"

#include "util/Text.h"

namespace {

// A field of a transfer-log line must stay one field on one line: blanks separate the fields,
// and CR, LF or any other control character from a header would let a sender forge lines.
bool BreaksLogField(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string CUtility::MakeLogField(std::string_view text)
{
    std::string field = util::Trim(text);
    if (field.empty())
        return "-";
    for (char& c : field)
        if (BreaksLogField(c))
            c = '_';
    return field;
}
