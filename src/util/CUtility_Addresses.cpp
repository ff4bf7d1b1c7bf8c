// Address and header-parameter helpers of CUtility: the bare address of an address text and
// the file name of a MIME header line.
#include "util/CUtility.h"

#include <algorithm>

#include "util/Text.h"

namespace {

std::string_view BeforeFirst(std::string_view text, char c)
{
    return text.substr(0, text.find(c));
}

}  // namespace

std::string CUtility::ExtractEmailAddress(std::string_view text)
{
    std::string_view address;
    if (const size_t open = text.find('<'); open != std::string_view::npos) {
        const size_t close = text.find('>', open + 1);
        if (close != std::string_view::npos)
            address = text.substr(open + 1, close - open - 1);
    } else {
        address = BeforeFirst(text, ' ');
    }
    if (address.find(',') != std::string_view::npos)
        address = BeforeFirst(text, ',');
    if (address.empty())
        address = text;
    std::string result = util::Trim(address);
    // An apostrophe is a character of the local part ("o'brien@x.example"); only a pair that
    // encloses the whole address ('a@x.example') is quoting and goes.
    if (result.size() >= 2 && result.front() == '\'' && result.back() == '\'')
        result = util::Trim(std::string_view(result).substr(1, result.size() - 2));
    return result;
}

