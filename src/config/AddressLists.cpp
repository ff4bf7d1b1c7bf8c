#include "config/AddressLists.h"

#include <algorithm>
#include <cctype>

#include "util/CUtility.h"
#include "util/Text.h"

namespace {

bool Holds(const std::vector<std::string>& list, std::string_view address)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return util::EqualsNoCase(entry, address); });
}

// The piece without the name of a group it opens: "team: a@x.example" gives "a@x.example"
// (a group "team: a@x.example, b@x.example;" names its members after the colon). A colon
// after an at sign or an angle bracket belongs to an address and stays.
std::string_view WithoutGroupName(std::string_view piece)
{
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos || piece.find_first_of("@<") < colon)
        return piece;
    return piece.substr(colon + 1);
}

void AppendAddressOf(std::string_view piece, std::vector<std::string>& list)
{
    const std::string address = util::Trim(CUtility::ExtractEmailAddress(util::Trim(WithoutGroupName(piece))));
    if (CUtility::IsValidEmailAddress(address) && !Holds(list, address))
        list.push_back(address);
}

// One pass over the pieces cut at either separator: a pass per separator would lose the middle
// address of a mixed list ("a, b;c": "b;c" is no address and "a, b" yields only a).
void AppendPieces(std::string_view text, std::vector<std::string>& list)
{
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(",;", start);
        AppendAddressOf(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), list);
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

bool IsAddressEnd(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == ',' || c == ';';
}

bool IsDomainCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

// True when the domain of the key ends at `end`: no further label or letters follow, so
// "@example.com" does not match in "x@example.community" or "x@example.com.test".
bool DomainEndsAt(std::string_view text, size_t end)
{
    if (end >= text.size())
        return true;
    if (text[end] == '.')
        return end + 1 >= text.size() || !IsDomainCharacter(text[end + 1]);
    return !IsDomainCharacter(text[end]);
}

}  // namespace

void ParseAddressList(std::string_view text, std::vector<std::string>& list)
{
    AppendPieces(text, list);
}

int CollectDomainAddresses(std::string_view domain, std::string_view text, std::vector<std::string>& list)
{
    const std::string key = "@" + util::ToLower(util::Trim(domain));
    const std::string lowered = util::ToLower(text);
    std::string collected;
    for (size_t at = lowered.find(key); at != std::string::npos; at = lowered.find(key, at + 1)) {
        // With an empty domain the key is "@" alone and every address counts.
        if (key.size() > 1 && !DomainEndsAt(lowered, at + key.size()))
            continue;
        // The address reaches back to the blank or separator before it, so in
        // "a@other.test,b@example.com" only "b@example.com" is taken.
        size_t start = at;
        while (start > 0 && !IsAddressEnd(lowered[start - 1]))
            --start;
        size_t end = at;
        while (end < lowered.size() && !IsAddressEnd(lowered[end]))
            ++end;
        collected += lowered.substr(start, end - start) + "; ";
    }
    if (!collected.empty())
        ParseAddressList(collected, list);
    return 0;
}
