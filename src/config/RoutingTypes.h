// The value types of routing: what a rule does (DistributionType), what a condition tests
// (ConditionType) and how (ConditionOperator), and their display texts in the user's language.
#pragma once

#include <string>

enum DistributionType {
    MailCopy = 0,
    MailOriginal = 1,
    MailNoDelivery = 2,
    FilesystemCopy = 3,
    FilesystemMove = 4,
    DistributionPlugin = 6,  // a template that belongs to a loaded plug-in
    MailNotPull = 7,
    MailDelete = 8,
};

enum ConditionType {
    MailHeader = 0,
    MailRcpt = 1,
    MailFrom = 2,
    MailSubject = 3,
    MailBody = 4,
    MailSize = 5,
    Date = 6,
    Time = 7,
};

enum ConditionOperator {
    Equals = 0,
    Contains = 1,
    Smaller = 2,
    Bigger = 3,
    Regex = 4,
    OperatorPlugin = 5,
};

struct ConditionAttributesInfo {
    int Type = MailHeader;
    int Operator = Equals;
    int ConditionMustMatch = 1;  // 1: must hold, 0: must not hold
};

struct ConditionAttributeValue {
    int Type = MailHeader;
    int Operator = Equals;
    int ConditionMustMatch = 1;
    std::string Data;  // "%LIST%" stands for the keyword or regex list
};

// Whether a rule of this distribution type does something to a mail at delivery (recipients,
// file actions); the others act before the download (MailNotPull) or not at all.
bool ActsAtDelivery(int distributionType);

// Whether judging the condition takes a list of the spam-lists file: its Data is "%LIST%" (in
// any case) and its operator compares with the keywords (Equals, Contains) or the regular
// expressions (Regex). Other operators compare with the text "%LIST%" itself.
bool UsesSpamList(const ConditionAttributeValue& condition);

// Unknown values show the text of the first entry of their table.
std::string GetDistributionTypeText(int type);
std::string GetConditionTypeText(int type);
std::string GetConditionOperatorText(int op);
std::string GetConditionOperatorSymbol(int op);
std::string GetConditionMatchText(int allMustMatch);
