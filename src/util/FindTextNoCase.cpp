#include "util/FindTextNoCase.h"

#include "util/Text.h"

size_t FindTextNoCase(std::string_view needle, std::string_view haystack)
{
    return util::FindNoCase(haystack, needle);
}

size_t SearchTextNoCase(std::string_view haystack, std::string_view needle)
{
    return haystack.empty() ? std::string_view::npos : FindTextNoCase(needle, haystack);
}

size_t FindWideTextNoCase(std::string_view text, std::string_view pattern)
{
    // Each call searches on its own, so unlike the shared shift table of the Windows program
    // several threads may search at once.
    return text.empty() ? std::string_view::npos : util::FindNoCase(text, pattern);
}
