// The string table: every user-visible text of the system, keyed by its string id, in
// English and German. The language follows LC_ALL, then LC_MESSAGES, then LANG (the first
// one that is set): German when it starts with "de", English otherwise. Read-only data;
// safe from any thread.
#pragma once

#include <string>

namespace platform {

enum class Language { English, German };

Language UserLanguage();

// The text of `id` in the user's language, or in `language`; an unknown id gives "".
std::string LoadString(int id);
std::string LoadString(int id, Language language);

bool HasString(int id);

}  // namespace platform
