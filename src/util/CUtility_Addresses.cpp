// Address and header-parameter helpers of CUtility: the bare address of an address text and
// the file name of a MIME header line.
#include "util/CUtility.h"

#include <algorithm>

#include "util/BareFileName.h"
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

std::string CUtility::GetHeaderFileName(std::string_view headerLine)
{
    // MIME parameter names are not case-sensitive (RFC 2045 5.1): "FileName=" counts too.
    size_t key = util::FindNoCase(headerLine, "filename=");
    if (key == std::string_view::npos)
        key = util::FindNoCase(headerLine, "name=");
    if (key == std::string_view::npos)
        return {};
    const std::string_view rest = headerLine.substr(key);
    std::string_view value = rest.substr(0, std::min(rest.size(), rest.rfind('"')));
    if (value.empty() || value.size() == rest.size())
        value = rest.substr(0, std::min(rest.size(), rest.rfind('\n')));
    if (value.empty() || value.size() == rest.size())
        value = rest;
    std::string name = util::Trim(value);
    name.erase(0, std::min(name.size(), name.find('=') + 1));
    std::erase(name, '"');
    // An RFC 2047 encoded word is decoded with its charset, so the name and its extension
    // (which the attachment rules check) are the real ones.
    if (name.starts_with("=?"))
        name = DecodeHeaderText(name);
    // The name comes from the mail: only its last element is kept, without anything that
    // could lead out of a folder.
    return util::BareFileName(name);
}
