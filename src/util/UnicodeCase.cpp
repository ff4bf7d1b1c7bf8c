#include "util/UnicodeCase.h"

#include <locale.h>
#include <wctype.h>

#include "util/Charset.h"
#include "util/Text.h"

namespace util {

namespace {

// Made once and kept for the process: towlower_l needs a locale object, and the process's own
// locale stays "C" (only ASCII).
locale_t UnicodeCaseTable()
{
    static const locale_t table = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return table;
}

}  // namespace

std::string ToLowerAnyScript(std::string_view text)
{
    const locale_t table = UnicodeCaseTable();
    if (table == static_cast<locale_t>(nullptr) || !IsValidUtf8(text))
        return ToLower(text);
    std::string lower;
    lower.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t codePoint) {
        AppendUtf8(lower, static_cast<char32_t>(towlower_l(static_cast<wint_t>(codePoint), table)));
    });
    return lower;
}

}  // namespace util
