// Header rules before a download: a MailNotPull rule that matches the fetched header keeps the
// mail on the server; the POP3 and IMAP runs judge alike but log to different files, and IMAP
// judges MailHeader on the fetched header text.
#include "receive/HeaderRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestContext.h"
#include "engine/RoutingFixtures.h"
#include "platform/LogLine.h"
#include "testsupport/ParamLabel.h"

namespace {

using testsupport::Condition;
using testsupport::CountOf;
using testsupport::EngineTestContext;
using testsupport::Rule;
using testsupport::Template;

// A header whose Subject is an encoded word, with an X-Spam-Flag line and a multipart
// Content-Type. It ends with the empty line that closes a header.
const std::string kHeader =
    "Return-Path: <anna@example.test>\r\n"
    "From: Anna <anna@example.test>\r\n"
    "To: bert@example.test\r\n"
    "Subject: =?utf-8?Q?Invoice_=E2=82=AC17?=\r\n"
    "Date: Sun, 1 Mar 2026 09:00:00 +0100\r\n"
    "X-Spam-Flag: YES\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n";

// One row: the template's distribution type, the single condition of its rule, the header and the
// size from the listing, and whether POP3 and IMAP should each download.
struct Case {
    const char* label;
    int distribution;
    ConditionAttributeValue condition;
    std::string header;
    std::uint64_t size;
    bool pop3Downloads;
    bool imapDownloads;
};

class HeaderRulesTable : public ::testing::TestWithParam<Case> {};

TEST_P(HeaderRulesTable, MailNotPullKeepsTheMailOnTheServer)
{
    const Case& c = GetParam();
    // Each kind gets a fresh context, so the config and logs of one run do not reach the other.
    for (MailboxKind kind : {MailboxKind::Pop3, MailboxKind::Imap}) {
        EngineTestContext test;
        // One template named t, with a rule holding the case's single condition that points to it.
        test.m_config.m_routingTemplates = {Template("t", 1, c.distribution)};
        test.m_config.m_routingRules = {Rule("t", {c.condition})};

        const bool expected = kind == MailboxKind::Pop3 ? c.pop3Downloads : c.imapDownloads;
        // True means download; false keeps the mail on the server.
        EXPECT_EQ(ApplyHeaderRules(test.m_context, kind, c.header, c.size), expected)
            << (kind == MailboxKind::Pop3 ? "POP3" : "IMAP");
    }
}

// The subject matches only once its encoded word is decoded. In POP3, MailHeader is matched
// against the Content-Type; in IMAP it is matched against the whole fetched header. A body
// condition never matches, even negated, because no body has been fetched. The size counts as
// bigger only above 100000. An empty header gives empty values, so From equals the empty text.
INSTANTIATE_TEST_SUITE_P(
    Rules, HeaderRulesTable,
    ::testing::Values(
        Case{"DecodedSubjectContains", MailNotPull, Condition(MailSubject, Contains, "Invoice \xE2\x82\xAC"), kHeader,
             10, false, false},
        Case{"SubjectWithoutTheWordDownloads", MailNotPull, Condition(MailSubject, Contains, "Order"), kHeader, 10,
             true, true},
        Case{"OtherDistributionTypeChangesNothing", MailCopy, Condition(MailSubject, Contains, "Invoice"), kHeader, 10,
             true, true},
        Case{"FromAndToAreTheHeaderTexts", MailNotPull, Condition(MailRcpt, Contains, "bert@"), kHeader, 10, false,
             false},
        Case{"SizeFromTheListing", MailNotPull, Condition(MailSize, Bigger, "100000"), kHeader, 100001, false, false},
        Case{"SizeAtTheEdgeDownloads", MailNotPull, Condition(MailSize, Bigger, "100000"), kHeader, 100000, true,
             true},
        Case{"Pop3MailHeaderIsTheContentType", MailNotPull, Condition(MailHeader, Contains, "multipart/mixed"),
             kHeader, 10, false, false},
        Case{"ImapMailHeaderIsTheFetchedHeaderText", MailNotPull, Condition(MailHeader, Contains, "X-Spam-Flag: YES"),
             kHeader, 10, true, false},
        Case{"BodyIsNotThereAndNeverMatchesEvenNegated", MailNotPull, Condition(MailBody, Contains, "zzz", 0), kHeader,
             10, true, true},
        Case{"EmptyHeaderGivesEmptyValues", MailNotPull, Condition(MailFrom, Equals, ""), "", 10, false, false}),
    testsupport::ByLabel());

// One row: the mailbox kind and the log that its rule lines are expected in.
struct LogCase {
    const char* label;
    MailboxKind kind;
    int ruleKind;
};

class HeaderRulesLogs : public ::testing::TestWithParam<LogCase> {};

TEST_P(HeaderRulesLogs, LinesGoToTheLogOfTheirSequence)
{
    const LogCase& c = GetParam();
    EngineTestContext test;
    test.m_config.m_routingTemplates = {Template("t", 1)};
    const MailRoutingRule rule = Rule("t", {Condition(MailSubject, Contains, "Invoice")}, "nowhere");
    // The same rule appears twice, so the log shows whether judging goes on after the first
    // MailNotPull has matched.
    test.m_config.m_routingRules = {rule, rule};

    EXPECT_FALSE(ApplyHeaderRules(test.m_context, c.kind, kHeader, 10));

    const std::string send = test.LogOf(LogKindSend);
    const std::string receive = test.LogOf(LogKindReceive);
    // In both cases, the rule-count line goes to the send log and the timing line to the receive
    // log. The per-rule lines go to receive for POP3 and to send for IMAP.
    const std::string& ruleLog = c.ruleKind == LogKindSend ? send : receive;
    EXPECT_EQ(CountOf(send, "Header 2 rules"), 1);
    EXPECT_EQ(CountOf(receive, "header routing time "), 1);
    EXPECT_EQ(CountOf(ruleLog, "Header rule 0, 1 conditions"), 1);
    EXPECT_EQ(CountOf(ruleLog, "Header rule 1, 1 conditions"), 1) << "every rule is judged after a MailNotPull";
    // Two of each: one value line and one apply line for each of the two rules.
    EXPECT_EQ(CountOf(ruleLog, "header mail value Invoice"), 2);
    EXPECT_EQ(CountOf(ruleLog, "apply rule: " + GetDistributionTypeText(MailNotPull) + " destination: nowhere"), 2);
    const std::string& other = c.ruleKind == LogKindSend ? receive : send;
    EXPECT_EQ(other.find("Header rule "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sequences, HeaderRulesLogs,
                         ::testing::Values(LogCase{"Pop3", MailboxKind::Pop3, LogKindReceive},
                                           LogCase{"Imap", MailboxKind::Imap, LogKindSend}),
                         testsupport::ByLabel());

// The smallest forging input the fuzzer found: an encoded Subject with CR LF in it. Its
// decoded value goes into the "header mail value" line, which must stay one line.
TEST(HeaderRulesLogLines, EncodedLineBreakInASubjectForgesNoLogLine)
{
    // The encoded subject carries a CR LF followed by text shaped like the start of a log line.
    const std::string header = "Subject: =?utf-8?Q?x=0D=0A2026-03-01_10:00:00__apply_rule:_forged?=\r\n\r\n";
    for (MailboxKind kind : {MailboxKind::Pop3, MailboxKind::Imap}) {
        EngineTestContext test;
        test.m_config.m_routingTemplates = {Template("t", 1)};
        test.m_config.m_routingRules = {Rule("t", {Condition(MailSubject, Contains, "nothing")})};
        EXPECT_TRUE(ApplyHeaderRules(test.m_context, kind, header, 10));
        const std::string log = test.LogOf(kind == MailboxKind::Pop3 ? LogKindReceive : LogKindSend);
        // The decoded CR LF must appear escaped as backslash r backslash n inside the single value
        // line, followed by the condition text after a tilde.
        EXPECT_NE(log.find("  header mail value x\\r\\n2026-03-01 10:00:00  apply rule: forged ~ nothing"),
                  std::string::npos)
            << log;
        // No line of the log may start with the forged text.
        EXPECT_EQ(log.find("\n2026-03-01 10:00:00  apply rule"), std::string::npos) << log;
    }
}

}  // namespace
