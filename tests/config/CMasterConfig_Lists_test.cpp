/*
 * Tests the list-valued settings of CMasterConfig: the preparsed-header vector with its
 * case-insensitive lookup and merged defaults, the linked mailing lists with their address chains,
 * and the attachment-type rule that ScanAllExceptGoods chooses between the good and bad lists.
 * Names flattens the preparsed vector into short strings, so one comparison checks order, enabled
 * flags and recipient marks together.
 */
#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/RecipientHeaders.h"

namespace {

// Each entry becomes its header, then "+" if enabled or "-" if not, then "r" if it is a recipient
// header; an enabled recipient TO gives "TO+r".
std::vector<std::string> Names(const CMasterConfig& config)
{
    std::vector<std::string> names;
    for (const CustomPreparsed& entry : config.m_preparsed)
        names.push_back(entry.header + (entry.enabled ? "+" : "-") + (entry.isRecipientHeader ? "r" : ""));
    return names;
}

TEST(CMasterConfigPreparsed, DefaultsAreTheRecipientHeadersWithToCcBccEnabled)
{
    CMasterConfig config;
    config.SetDefaultPreparsedHeaders();
    EXPECT_EQ(Names(config),
              (std::vector<std::string>{"TO+r", "CC+r", "BCC+r", "X-RCPT-TO-r", "X-ENVELOPE-TO-r", "X-RECIPIENT-r",
                                        "X-TO-r", "DELIVERED-TO-r", "ENVELOPE-TO-r", "RECEIVED-r",
                                        "X-LYRIS-Message-ID-r", "X-ORIGINAL-TO-r"}));
    // A second call adds nothing, so the count stays at twelve.
    config.SetDefaultPreparsedHeaders();
    EXPECT_EQ(config.m_preparsed.size(), 12u);
}

TEST(CMasterConfigPreparsed, DefaultsKeepAnEntryTheFileAlreadyHolds)
{
    CMasterConfig config;
    // The braces fill enabled, header and isRecipientHeader in that order. The disabled lower-case
    // "to" keeps its place and its state, because the defaults skip TO when a name matching in any
    // case is already present.
    config.m_preparsed.push_back({0, "to", 0});
    config.m_preparsed.push_back({1, "X-Spam-Flag", 0});
    config.SetDefaultPreparsedHeaders();

    // Eleven defaults are appended after the two existing entries, since TO is skipped.
    EXPECT_EQ(config.m_preparsed.size(), 13u);
    EXPECT_EQ(Names(config)[0], "to-");
    EXPECT_EQ(config.IsPreparsedHeader("TO"), 0);
    EXPECT_EQ(config.IsPreparsedHeader("cc"), 1);
    EXPECT_EQ(config.IsPreparsedHeader("x-spam-flag"), 1);
    EXPECT_EQ(config.IsPreparsedHeader("X-RCPT-TO"), 0);
    EXPECT_EQ(config.IsPreparsedHeader("Subject"), 0);
}

TEST(CMasterConfigPreparsed, AddRefusesANameListedInAnotherCase)
{
    CMasterConfig config;
    EXPECT_EQ(config.AddPreparsedHeader({1, "CC", 1}), 1);
    // AddPreparsedHeader returns 1 when it appends and 0 when the name is already listed in any
    // case, and the first entry stays as it was.
    EXPECT_EQ(config.AddPreparsedHeader({0, "cc", 0}), 0);
    EXPECT_EQ(config.AddPreparsedHeader({0, "X-Custom", 0}), 1);
    EXPECT_EQ(Names(config), (std::vector<std::string>{"CC+r", "X-Custom-"}));
}

TEST(CMasterConfigPreparsed, ADisabledTwinDoesNotHideAnEnabledEntry)
{
    CMasterConfig config;
    config.m_preparsed.push_back({0, "X-TO", 1});
    // Direct appends can still create twins that differ only in case, so the lookup must pass over
    // the disabled first entry and report the enabled one.
    config.m_preparsed.push_back({1, "x-to", 1});  // the file readers append as they read
    EXPECT_EQ(config.IsPreparsedHeader("X-To"), 1);
}

TEST(CMasterConfigMailingLists, ListsAndAddressesKeepTheirOrderAndCount)
{
    CMasterConfig config;
    MailingList* sales = config.AddMailingList("sales@example.test");
    MailingList* staff = config.AddMailingList("staff@example.test");
    config.AddMailingListAddress("a@example.test", sales);
    config.AddMailingListAddress("b@example.test", sales);
    config.AddMailingListAddress("c@example.test", staff);

    // New lists go to the tail of the chain that starts at m_mailingLists. Each address goes to
    // the tail of its list, and count tracks how many there are.
    ASSERT_EQ(config.m_mailingLists, sales);
    EXPECT_EQ(sales->next, staff);
    EXPECT_EQ(staff->next, nullptr);
    EXPECT_EQ(sales->count, 2);
    ASSERT_NE(sales->first, nullptr);
    EXPECT_EQ(sales->first->address, "a@example.test");
    ASSERT_NE(sales->first->next, nullptr);
    EXPECT_EQ(sales->first->next->address, "b@example.test");
    EXPECT_EQ(sales->first->next->next, nullptr);
    EXPECT_EQ(staff->count, 1);
}

TEST(CMasterConfigMailingLists, FindIgnoresCaseAndSurroundingBlanks)
{
    CMasterConfig config;
    config.AddMailingList("first@example.test");
    MailingList* sales = config.AddMailingList("Sales@Example.test");
    // The lookup trims blanks, ignores case and returns the first match in chain order, so the
    // earlier mixed-case list wins.
    config.AddMailingList("sales@example.test");  // a later twin is never found

    EXPECT_EQ(config.FindMailingList("  SALES@example.TEST\t"), sales);
    EXPECT_EQ(config.FindMailingList("sales"), nullptr);
    EXPECT_EQ(config.FindMailingList(""), nullptr);

    // FreeMailingLists releases the whole chain and nulls the head, so later lookups find nothing.
    config.FreeMailingLists();
    EXPECT_EQ(config.m_mailingLists, nullptr);
    EXPECT_EQ(config.FindMailingList("sales@example.test"), nullptr);
}

TEST(CMasterConfigAttachments, BlockedTypesFollowTheRuleAndItsList)
{
    struct Case {
        const char* label;
        int scanAllExceptGoods;
        std::vector<std::string> good;
        std::vector<std::string> bad;
        const char* type;
        bool blocked;
    } cases[] = {
        {"all but goods, empty lists", 1, {}, {}, "pdf", true},
        {"only bads, empty lists", 0, {}, {}, "exe", false},
        {"good type passes", 1, {"pdf", "TXT"}, {"exe"}, "txt", false},
        {"other type blocked", 1, {"pdf", "TXT"}, {"exe"}, "docx", true},
        {"bad type blocked", 0, {"pdf"}, {"exe", "SCR"}, "scr", true},
        {"other type passes", 0, {"pdf"}, {"exe", "SCR"}, "pdf", false},
        {"no partial match", 0, {}, {"exe"}, "ex", false},
        {"a type in capitals", 0, {}, {"exe"}, "EXE", true},
        {"a type in capitals of another script", 0, {}, {"\xC3\xA4xe"}, "\xC3\x84XE", true},
        {"a good type in capitals of another script", 1, {"\xC3\xA4xe"}, {}, "\xC3\x84xe", false},
    };
    // A fresh configuration per case keeps type lists from leaking between cases. With
    // ScanAllExceptGoods set, a type is blocked unless it is on the good list; otherwise it is
    // blocked only if it is on the bad list. Matching is whole-word and ignores case, and the last
    // two cases extend this to letters outside ASCII.
    for (const Case& c : cases) {
        CMasterConfig config;
        config.ScanAllExceptGoods = c.scanAllExceptGoods;
        config.m_goodTypes = c.good;
        config.m_badTypes = c.bad;
        EXPECT_EQ(config.IsAttachmentTypeBlocked(c.type), c.blocked) << c.label;
    }
}

}  // namespace
