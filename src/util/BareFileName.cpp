#include "util/BareFileName.h"

#include <algorithm>

namespace util {

std::string BareFileName(std::string_view name)
{
    if (const size_t separator = name.find_last_of("/\\"); separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    std::string bare;
    bare.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        bare.push_back(byte < 0x20 || byte == 0x7F ? '_' : c);
    }
    for (size_t dots = bare.find(".."); dots != std::string::npos; dots = bare.find("..", dots))
        bare.replace(dots, 2, "_");
    bare.erase(0, std::min(bare.size(), bare.find_first_not_of(". ")));
    return bare;
}

}  // namespace util
