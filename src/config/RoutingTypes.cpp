/*
 * Classifies routing distribution types and conditions, and maps their enum values to display
 * texts from the string table. Operator and symbol texts for Regex and Plugin are fixed literals.
 */
#include "config/RoutingTypes.h"

#include "platform/AsciiText.h"
#include "platform/StringTable.h"

using platform::LoadString;

bool ActsAtDelivery(int distributionType)
{
    // True only for 0 to 4, MailCopy through FilesystemMove. DistributionPlugin (6), MailNotPull
    // and MailDelete give false.
    return distributionType >= MailCopy && distributionType <= FilesystemMove;
}

bool UsesSpamList(const ConditionAttributeValue& condition)
{
    const bool listOperator =
        condition.Operator == Equals || condition.Operator == Contains || condition.Operator == Regex;
    return listOperator && platform::EqualsNoCaseAscii(condition.Data, "%LIST%");
}

std::string GetDistributionTypeText(int type)
{
    switch (type) {
    case MailOriginal: return LoadString(607);
    case MailNoDelivery: return LoadString(608);
    case FilesystemCopy: return LoadString(609);
    case FilesystemMove: return LoadString(610);
    case DistributionPlugin: return "Plugin";
    case MailNotPull: return LoadString(639);
    case MailDelete: return LoadString(640);
    // MailCopy has no case of its own and shares this text with unknown values.
    default: return LoadString(606);
    }
}

std::string GetConditionTypeText(int type)
{
    // Out-of-range values are clamped first, so 9 gives string 617, and Time (7) gives 624.
    if (type < MailHeader || type > Time)
        type = MailHeader;
    return LoadString(617 + type);
}

std::string GetConditionOperatorText(int op)
{
    switch (op) {
    case Contains: return LoadString(626);
    case Smaller: return LoadString(627);
    case Bigger: return LoadString(628);
    case Regex: return "Regex";
    case OperatorPlugin: return "Plugin";
    default: return LoadString(625);
    }
}

std::string GetConditionOperatorSymbol(int op)
{
    switch (op) {
    case Contains: return "~";
    case Smaller: return "<";
    case Bigger: return ">";
    case Regex: return "RegEx";
    // OperatorPlugin and unknown values both show "=".
    default: return "=";
    }
}

std::string GetConditionMatchText(int allMustMatch)
{
    // Any nonzero value counts as all must match.
    return LoadString(allMustMatch != 0 ? 611 : 612);
}
