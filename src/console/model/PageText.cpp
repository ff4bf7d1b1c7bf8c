/*
 * Loads a string-table text and fills its numbered placeholders; UnreadableFileText builds on this
 * for unreadable-file messages.
 */
#include "console/model/PageText.h"

#include <cctype>

#include "platform/StringTable.h"

namespace console {

std::string PageText(int textId, std::initializer_list<std::string> arguments)
{
    std::string text = platform::LoadString(textId);
    int number = 1;
    for (const std::string& argument : arguments) {
        // Argument n fills the first "%n" only; if that marker is absent from the text, the
        // argument is dropped.
        const std::string marker = "%" + std::to_string(number++);
        if (const auto at = text.find(marker); at != std::string::npos)
            text.replace(at, marker.size(), argument);
    }
    return text;
}

std::string UnreadableFileText(int textId, const std::string& fault)
{
    if (fault.empty())
        return {};
    std::string sentence = fault;
    // Only the first byte is upper-cased, so "the file ..." becomes "The file ..." as the opening
    // sentence.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return PageText(textId, {sentence});
}

}  // namespace console
