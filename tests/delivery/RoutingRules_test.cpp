// Routing at delivery as a table on the shared rule evaluator: what each distribution type does
// to the envelope recipients and the pending file action, and the values the conditions see
// (the last recipient, the size, the Content-Type as the body value, the keyword and regex lists).
#include <gtest/gtest.h>

#include <filesystem>

#include "delivery/RoutingRules.h"
#include "engine/RoutingFixtures.h"
#include "mime/CMessage.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using testsupport::Condition;
using testsupport::Rule;
using testsupport::Template;

namespace {

// The subject "Invoice 42", the sender "anna" and the multipart Content-Type are the values the
// table's conditions test. BodyIsTheContentType expects the Content-Type as the body value.
const std::string kMail =
    "From: Anna <anna@example.test>\r\nTo: inbox@dom.test\r\nSubject: Invoice 42\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--\r\n";

// expectedAction and expectedFolder are what the config's routing file action and folder must hold
// after the call, and expectedRouted is what ApplyRoutingRules must return.
struct RoutingCase {
    const char* label;
    std::vector<CMailRoutingTemplate> templates;
    std::vector<MailRoutingRule> rules;
    std::vector<std::string> expectedRecipients;
    int expectedAction;
    std::string expectedFolder;
    // When false, the test sets a spam-lists fault, so no rule that refers to a list can be
    // judged.
    bool listsReadable = true;
    bool expectedRouted = true;
};

class Routing : public ::testing::TestWithParam<RoutingCase> {};

// A single template named "T", which every rule built with Rule("T", ...) refers to; allMustMatch
// defaults to 1.
std::vector<CMailRoutingTemplate> One(int distribution, int allMustMatch = 1)
{
    return {Template("T", allMustMatch, distribution)};
}

}  // namespace

TEST_P(Routing, ActsOnTheEnvelopeAndTheFileAction)
{
    CapturedLog logs;
    testsupport::TempDir data;
    CMasterConfig config;
    config.m_routingTemplates = GetParam().templates;
    config.m_routingRules = GetParam().rules;
    // "invoice 42" matches the subject "Invoice 42" only when case is ignored
    // (KeywordListInAnyCase). "^Inv.*" spans the whole subject, whereas the bare "Inv" of
    // RegexWholeValue matches none.
    config.m_keywordList = {"nothing", "invoice 42"};
    config.m_regexList = {"^Inv.*"};
    // Starts with no file action, so cases that route nothing expect RoutingFileNone and an empty
    // folder.
    config.m_nRoutingFileAction = RoutingFileNone;
    // A non-empty m_spamListsFault marks the lists as unreadable while their entries stay set. A
    // rule that uses %LIST% then stops all routing unless its action only applies before download
    // (MailNotPull).
    if (!GetParam().listsReadable)
        config.m_spamListsFault = "the spam-lists file /data/TelmoraSpamLists.xml cannot be read (it is empty (0 bytes))";
    const std::filesystem::path file = data.Path() / "mail.mail";
    testsupport::WriteFileText(file, kMail);
    kvSpamScanFramework::CMessage message({}, logs.Log());
    ASSERT_EQ(message.LoadFromFile(file.string()), 0);

    std::vector<CSMTPAddress> recipients{CSMTPAddress("first@dom.test"), CSMTPAddress("last@dom.test")};
    // The size is 1000: Bigger "999" holds and Bigger "1000" does not. In FilesystemMoveLaterWins,
    // both Smaller "1001" and Equals "1000" hold, and the later move replaces the copy's action
    // and folder.
    EXPECT_EQ(ApplyRoutingRules(config, logs.Log(), message, "last@dom.test", 1000, recipients),
              GetParam().expectedRouted);

    std::vector<std::string> addresses;
    for (const CSMTPAddress& recipient : recipients)
        addresses.push_back(recipient.m_sEmailAddress);
    EXPECT_EQ(addresses, GetParam().expectedRecipients);
    EXPECT_EQ(config.m_nRoutingFileAction, GetParam().expectedAction);
    EXPECT_EQ(config.m_strRoutingFileFolder, GetParam().expectedFolder);
    const std::string log = logs.AllText();
    EXPECT_NE(log.find("Start routing rules processing"), std::string::npos);
    // The log must state the rule count of the case, for example "2 rules" for the rows with two
    // rules.
    EXPECT_NE(log.find(std::to_string(GetParam().rules.size()) + " rules"), std::string::npos);
    EXPECT_NE(log.find("routing time "), std::string::npos);
}

// The envelope as it was passed in: the expectation for every case that leaves the recipients
// untouched.
const std::vector<std::string> kBoth{"first@dom.test", "last@dom.test"};

// MailCopy appends the rule's address, MailOriginal replaces the whole list with it, and
// MailNoDelivery empties it. A last Condition argument of 0 inverts the test, so "from does not
// contain spam" holds for anna's mail.
INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RoutingCase{"MailCopyAddsDestination", One(MailCopy), {Rule("T", {Condition(MailFrom, Contains, "anna")}, "copy@x.test")},
                    {"first@dom.test", "last@dom.test", "copy@x.test"}, RoutingFileNone, ""},
        RoutingCase{"MailOriginalReplaces", One(MailOriginal), {Rule("T", {Condition(MailSubject, Equals, "invoice 42")}, "only@x.test")},
                    {"only@x.test"}, RoutingFileNone, ""},
        RoutingCase{"MailNoDeliveryEmpties", One(MailNoDelivery), {Rule("T", {Condition(MailRcpt, Equals, "LAST@dom.test")})},
                    {}, RoutingFileNone, ""},
        RoutingCase{"LastRecipientOnly", One(MailNoDelivery), {Rule("T", {Condition(MailRcpt, Equals, "first@dom.test")})},
                    kBoth, RoutingFileNone, ""},
        RoutingCase{"FilesystemCopy", One(FilesystemCopy), {Rule("T", {Condition(MailSize, Bigger, "999")}, "/tmp/copies")},
                    kBoth, RoutingFileCopy, "/tmp/copies"},
        RoutingCase{"FilesystemMoveLaterWins",
                    {Template("C", 1, FilesystemCopy), Template("M", 1, FilesystemMove)},
                    {Rule("C", {Condition(MailSize, Smaller, "1001")}, "/tmp/c"), Rule("M", {Condition(MailSize, Equals, "1000")}, "/tmp/m")},
                    kBoth, RoutingFileMove, "/tmp/m"},
        RoutingCase{"SizeNotBiggerThanItself", One(FilesystemCopy), {Rule("T", {Condition(MailSize, Bigger, "1000")}, "/tmp/c")},
                    kBoth, RoutingFileNone, ""},
        RoutingCase{"KeywordListInAnyCase", One(MailCopy), {Rule("T", {Condition(MailSubject, Equals, "%list%")}, "kw@x.test")},
                    {"first@dom.test", "last@dom.test", "kw@x.test"}, RoutingFileNone, ""},
        RoutingCase{"RegexList", One(MailCopy), {Rule("T", {Condition(MailSubject, Regex, "%LIST%")}, "re@x.test")},
                    {"first@dom.test", "last@dom.test", "re@x.test"}, RoutingFileNone, ""},
        RoutingCase{"RegexWholeValue", One(MailCopy), {Rule("T", {Condition(MailSubject, Regex, "Inv")}, "re@x.test")},
                    kBoth, RoutingFileNone, ""},
        RoutingCase{"BodyIsTheContentType", One(MailCopy), {Rule("T", {Condition(MailBody, Contains, "multipart/mixed")}, "b@x.test")},
                    {"first@dom.test", "last@dom.test", "b@x.test"}, RoutingFileNone, ""},
        RoutingCase{"NegatedCondition", One(MailCopy), {Rule("T", {Condition(MailFrom, Contains, "spam", 0)}, "n@x.test")},
                    {"first@dom.test", "last@dom.test", "n@x.test"}, RoutingFileNone, ""},
        // A satisfied condition of the rule before must not carry over to a rule without any.
        RoutingCase{"RuleWithoutConditionsNeverApplies", {Template("C", 1, MailCopy), Template("N", 1, MailNoDelivery)},
                    {Rule("C", {Condition(MailFrom, Contains, "anna")}, "a@x.test"), Rule("N", {})},
                    {"first@dom.test", "last@dom.test", "a@x.test"}, RoutingFileNone, ""},
        // Fault guarded: lists that could not be read were empty, and "sender does not contain a
        // keyword" sent every mail to quarantine. No rule acts on a mail one rule cannot judge.
        RoutingCase{"UnreadableListsRouteNothing",
                    {Template("C", 1, MailCopy), Template("M", 1, FilesystemMove)},
                    {Rule("C", {Condition(MailFrom, Contains, "anna")}, "a@x.test"),
                     Rule("M", {Condition(MailFrom, Contains, "%LIST%", 0)}, "/tmp/quarantine")},
                    kBoth, RoutingFileNone, "", false, false},
        RoutingCase{"UnreadableListsRuleThatActsOnlyBeforeTheDownloadHoldsNothing",
                    {Template("C", 1, MailCopy), Template("N", 1, MailNotPull)},
                    {Rule("C", {Condition(MailFrom, Contains, "anna")}, "a@x.test"),
                     Rule("N", {Condition(MailSubject, Equals, "%LIST%")})},
                    {"first@dom.test", "last@dom.test", "a@x.test"}, RoutingFileNone, "", false, true},
        RoutingCase{"UnreadableListsJudgeRulesWithoutLists", One(MailCopy),
                    {Rule("T", {Condition(MailFrom, Contains, "anna")}, "a@x.test")},
                    {"first@dom.test", "last@dom.test", "a@x.test"}, RoutingFileNone, "", false, true}),
    testsupport::ByLabel());
