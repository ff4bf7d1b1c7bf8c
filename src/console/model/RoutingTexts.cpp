/*
 * Builds the routing grids' drop-down lists by calling a text function for every value from 0 up
 * to a fixed count, and maps a chosen text back to its value through one shared lookup. The
 * condition match list is built and read on its own because it lists 1 before 0.
 */
#include "console/model/RoutingTexts.h"

#include "config/RoutingTypes.h"
#include "util/Text.h"

namespace console {

namespace {

// Values 0 to count-1 are listed; a stored value at or above the count has no entry, yet keeps its
// value through ValueFromText.
constexpr int kDistributionTypeCount = 9;
constexpr int kConditionTypeCount = 8;
constexpr int kOperatorCount = 6;

std::vector<std::string> Options(std::string (*textOf)(int), int count)
{
    std::vector<std::string> options;
    for (int value = 0; value < count; ++value)
        options.push_back(textOf(value));
    return options;
}

int ValueFromText(std::string (*textOf)(int), int count, std::string_view text, int stored)
{
    // Checking the stored value first keeps a value whose text repeats another's, such as
    // distribution 5 showing the text of 0, instead of turning it into 0.
    if (util::EqualsNoCase(text, textOf(stored)))
        return stored;
    for (int value = 0; value < count; ++value)
        if (util::EqualsNoCase(text, textOf(value)))
            return value;
    return stored;
}

}  // namespace

std::vector<std::string> DistributionTypeOptions()
{
    return Options(GetDistributionTypeText, kDistributionTypeCount);
}

std::vector<std::string> ConditionMatchOptions()
{
    return {GetConditionMatchText(1), GetConditionMatchText(0)};
}

std::vector<std::string> ConditionTypeOptions()
{
    return Options(GetConditionTypeText, kConditionTypeCount);
}

std::vector<std::string> ConditionOperatorOptions()
{
    return Options(GetConditionOperatorText, kOperatorCount);
}

int DistributionTypeFromText(std::string_view text, int stored)
{
    return ValueFromText(GetDistributionTypeText, kDistributionTypeCount, text, stored);
}

int ConditionMatchFromText(std::string_view text, int stored)
{
    if (util::EqualsNoCase(text, GetConditionMatchText(1)))
        return 1;
    if (util::EqualsNoCase(text, GetConditionMatchText(0)))
        return 0;
    return stored;
}

int ConditionTypeFromText(std::string_view text, int stored)
{
    return ValueFromText(GetConditionTypeText, kConditionTypeCount, text, stored);
}

int ConditionOperatorFromText(std::string_view text, int stored)
{
    return ValueFromText(GetConditionOperatorText, kOperatorCount, text, stored);
}

}  // namespace console
