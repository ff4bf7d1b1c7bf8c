// Dates as the console shows them. The date fields of the scheduler use one form in every
// language, "dd.MM.yyyy"; the tasks pane's date is written in the form of the user's language:
// "December 13, 2026" in English, "13.12.2026" in German. The English month names are the
// program's own, so no system locale changes them. Any thread.
#pragma once

#include <ctime>
#include <string>

#include "platform/StringTable.h"

namespace console {

// The strftime format of the date fields: "13.12.2026".
inline constexpr const char* kDateFieldFormat = "%d.%m.%Y";

std::string LongDateText(const std::tm& date, platform::Language language);

}  // namespace console
