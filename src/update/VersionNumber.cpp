/*
 * Splits each version text at dots into parts, skipping blanks and dropping trailing parts made
 * only of zeros. CompareVersions then walks both part lists together, padding the shorter one with
 * "0", and returns the sign of the first part that differs.
 */
#include "update/VersionNumber.h"

#include <algorithm>
#include <string>
#include <vector>

#include "util/Text.h"

namespace update {

namespace {

std::vector<std::string> PartsOf(std::string_view version)
{
    // Starts with one empty part, so a text without dots (or the empty text) still gives one part.
    std::vector<std::string> parts(1);
    for (const char c : version) {
        if (c == ' ' || c == '\t')
            continue;
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // Trailing zero parts say nothing: "10.0" is "10.0.0.0".
    while (parts.size() > 1 && parts.back().find_first_not_of('0') == std::string::npos)
        parts.pop_back();
    return parts;
}

bool IsNumber(const std::string& part)
{
    return part.find_first_not_of("0123456789") == std::string::npos;
}

// Numbers of any length: without leading zeros the longer one is larger, then digit order.
int CompareNumbers(const std::string& a, const std::string& b)
{
    // Leading zeros are cut off here. An all-zero or empty part becomes an empty view, so "007"
    // equals "7" and "000" equals "".
    const std::string_view x = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string_view y = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

int ComparePart(const std::string& a, const std::string& b)
{
    // An empty part counts as a number, because find_first_not_of on an empty text gives npos.
    if (IsNumber(a) && IsNumber(b))
        return CompareNumbers(a, b);
    return util::ToLower(a).compare(util::ToLower(b));
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b)
{
    const std::vector<std::string> x = PartsOf(a);
    const std::vector<std::string> y = PartsOf(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int order = ComparePart(i < x.size() ? x[i] : "0", i < y.size() ? y[i] : "0");
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace update
