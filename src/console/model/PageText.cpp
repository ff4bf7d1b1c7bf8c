#include "console/model/PageText.h"

#include "platform/StringTable.h"

namespace console {

std::string PageText(int textId, std::initializer_list<std::string> arguments)
{
    std::string text = platform::LoadString(textId);
    int number = 1;
    for (const std::string& argument : arguments) {
        const std::string marker = "%" + std::to_string(number++);
        if (const auto at = text.find(marker); at != std::string::npos)
            text.replace(at, marker.size(), argument);
    }
    return text;
}

}  // namespace console
