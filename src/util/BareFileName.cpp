#include "util/BareFileName.h"

#include <algorithm>

namespace util {

std::string BareFileName(std::string_view name)
{
    if (const size_t separator = name.find_last_of("/\\"); separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    // One pass: control characters become '_', and so does each pair of dots (read from the
    // left, so "..." gives "_.").
    std::string bare;
    bare.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (name[i] == '.' && i + 1 < name.size() && name[i + 1] == '.') {
            bare.push_back('_');
            ++i;
        } else {
            bare.push_back(byte < 0x20 || byte == 0x7F ? '_' : name[i]);
        }
    }
    bare.erase(0, std::min(bare.size(), bare.find_first_not_of(". ")));
    return bare;
}

}  // namespace util
