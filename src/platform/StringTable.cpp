/*
 * Keeps every string in one static array, built from one include file per subsystem, and finds an
 * id by linear search. The language comes from the first non-empty of three locale variables. An
 * unknown id gives an empty string in either language.
 */
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

struct StringEntry {
    int id;
    const char* english;
    const char* german;
};

// Each subsystem keeps its texts in a file of its own under strings/.
#define SORVANE_STRING(id, english, german) {id, english, german},
const StringEntry kStrings[] = {
#include "platform/strings/config.inc"
#include "platform/strings/logging.inc"
#include "platform/strings/util.inc"
#include "platform/strings/mail.inc"
#include "platform/strings/statistics.inc"
#include "platform/strings/receive.inc"
#include "platform/strings/app.inc"
#include "platform/strings/tasks.inc"
#include "platform/strings/support.inc"
#include "platform/strings/console.inc"
};
#undef SORVANE_STRING

const StringEntry* FindEntry(int id)
{
    const auto found = std::find_if(std::begin(kStrings), std::end(kStrings),
                                    [id](const StringEntry& entry) { return entry.id == id; });
    // If an id appears twice, the first entry in array order wins.
    return found == std::end(kStrings) ? nullptr : found;
}

}  // namespace

Language UserLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // Only the first non-empty variable decides: "de_DE.UTF-8" gives German, "C" or "en_US"
        // gives English, and later variables are not read.
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "de", 2) == 0 ? Language::German : Language::English;
    }
    return Language::English;
}

std::string LoadString(int id)
{
    return LoadString(id, UserLanguage());
}

std::string LoadString(int id, Language language)
{
    const StringEntry* entry = FindEntry(id);
    if (entry == nullptr)
        return {};
    return language == Language::German ? entry->german : entry->english;
}

bool HasString(int id)
{
    return FindEntry(id) != nullptr;
}

}  // namespace platform
