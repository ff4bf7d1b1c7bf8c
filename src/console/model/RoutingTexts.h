// The texts of the routing grids' drop-down cells and the way back from a chosen text to the
// value that is stored. The option lists are indexed by value (the distribution list shows
// "MailCopy" for 0 and again for 5, which has no text of its own). A text turns back into a
// value like this: the text the stored value already shows keeps that value, so a value the
// list cannot show (distribution type 5, or 9 and above) survives a save the admin did not
// touch; otherwise the first value whose text equals it without regard to case; an unknown
// text keeps the stored value, the least destructive choice. Texts follow the user's language.
// Pure functions; main thread (the string table is read-only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

std::vector<std::string> DistributionTypeOptions();  // values 0 to 8
std::vector<std::string> ConditionMatchOptions();    // "All" (1), then "One" (0)
std::vector<std::string> ConditionTypeOptions();     // values 0 to 7
std::vector<std::string> ConditionOperatorOptions(); // values 0 to 5

int DistributionTypeFromText(std::string_view text, int stored);
int ConditionMatchFromText(std::string_view text, int stored);
int ConditionTypeFromText(std::string_view text, int stored);
int ConditionOperatorFromText(std::string_view text, int stored);

}  // namespace console
