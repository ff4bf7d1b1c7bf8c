/*
 * Tests the defaults of CMasterConfig, how it adds accounts and matches them to an address, and
 * which routing rules it reports as header rules or as needing the spam-lists file. The fixture
 * sets a data folder so AddAccount can derive each account's folder. Its Add helper sets the
 * fields that FindAccountForAddress reads. One test destroys a configuration holding members and a
 * mailing list to check that it releases what it owns.
 */
#include "config/CMasterConfig.h"

#include <gtest/gtest.h>

TEST(CMasterConfigTest, NewConfigurationHasTheDefaults)
{
    const CMasterConfig config;
    // Each row pairs a setting's name with its actual and expected value, so a failure names the
    // setting.
    struct { const char* name; int actual; int expected; } ints[] = {
        {"poptimeout", config.poptimeout, 60},
        {"smtptimeout", config.smtptimeout, 60},
        {"connecttimeout", config.connecttimeout, 10},
        {"LogLevel", config.LogLevel, 3},
        {"OldLogFormat", config.OldLogFormat, 1},
        {"ScanAllExceptGoods", config.ScanAllExceptGoods, 1},
        {"CheckUpdates", config.CheckUpdates, 1},
        {"PullDuplicates", config.PullDuplicates, 1},
        {"m_bWindowsAuth", config.m_bWindowsAuth, 0},
        {"m_nMaxDeliveryRetries", config.m_nMaxDeliveryRetries, 1},
        {"m_bStripLeadingBlank", config.m_bStripLeadingBlank, 1},
        {"m_bV8SendNotifications", config.m_bV8SendNotifications, 1},
        {"m_bV8SendFromPM", config.m_bV8SendFromPM, 0},
        {"UseDatabase", config.UseDatabase, 0},
        {"m_bLoaded", config.m_bLoaded, 0},
        {"m_bModified", config.m_bModified, 0},
        {"m_nAccounts", config.m_nAccounts, 0},
    };
    for (const auto& value : ints)
        EXPECT_EQ(value.actual, value.expected) << value.name;
    EXPECT_EQ(config.m_strMailSizeFrom, "00:00:00");
    EXPECT_EQ(config.m_strMailSizeTo, "23:59:59");
    EXPECT_TRUE(config.m_accounts.empty());
    EXPECT_TRUE(config.m_smtpServers.empty());
    EXPECT_TRUE(config.m_routingRules.empty());
    EXPECT_TRUE(config.m_routingTemplates.empty());
    EXPECT_EQ(config.m_mailingLists, nullptr);
}

class MasterConfigWithAccounts : public ::testing::Test {
protected:
    // The trailing slash matters, because AddAccount appends the account name directly to give
    // "/srv/data/Sales".
    MasterConfigWithAccounts() { config.m_strDataFolder = "/srv/data/"; }

    CAccounts& Add(const std::string& name, int domain, const std::string& dest, int servertype = ServerTypePop3)
    {
        // Value() is taken without checking Ok(), so every name passed to Add must be a valid
        // folder name.
        CAccounts* account = config.AddAccount(name).Value();
        account->m_bDomainAccount = domain;
        account->dest = dest;
        account->servertype = servertype;
        return *account;
    }

    CMasterConfig config;
};

TEST_F(MasterConfigWithAccounts, AddAccountAppendsAndCounts)
{
    CAccounts& first = Add("Sales", 0, "");
    // "sales" is accepted and counted after "Sales", but FindAccountByName ignores case and
    // returns the earlier account.
    Add("sales", 0, "");
    EXPECT_EQ(config.m_nAccounts, 2);
    EXPECT_EQ(first.datadir, "/srv/data/Sales");
    EXPECT_EQ(config.FindAccountByName("SALES"), &first);
    EXPECT_EQ(config.FindAccountByName("Support"), nullptr);
}

TEST_F(MasterConfigWithAccounts, AddAccountRefusesNamesThatAreNoFolderName)
{
    // Empty names, names with a slash and names starting with a dot are refused with an error
    // containing "invalid account name", and the list and count stay unchanged.
    for (const char* name : {"", "../etc", "a/b", ".hidden", ".."}) {
        const auto result = config.AddAccount(name);
        ASSERT_FALSE(result.Ok()) << name;
        EXPECT_NE(result.Error().text.find("invalid account name"), std::string::npos);
    }
    EXPECT_EQ(config.m_nAccounts, 0);
    EXPECT_TRUE(config.m_accounts.empty());
}

TEST_F(MasterConfigWithAccounts, FindAccountForAddress)
{
    // The SPOP3 domain account comes first on purpose: its dest matches example.com, so the lookup
    // has to skip that server type to reach the later domain account.
    Add("spop-domain", 1, "example.com", ServerTypeSpop3);
    Add("list", 0, "info@example.com;sales@example.com");
    CAccounts& single = Add("single", 0, "Boss@Example.com");
    CAccounts& domain = Add("domain", 1, "EXAMPLE.COM");
    CAccounts& atDomain = Add("at-domain", 1, "example.org@x");
    CAccounts& otherDomain = Add("other", 1, "example.net", ServerTypeImap);

    struct { const char* address; CAccounts* expected; } cases[] = {
        {"boss@example.com", &single},          // single account, case ignored
        {"someone@example.com", &domain},       // domain account by domain; SPOP3 one skipped
        {"sales@example.com", &domain},         // a dest listing several addresses matches none
        {"x@example.net", &otherDomain},
        {"example.net", &otherDomain},          // no '@': the whole text is the domain
        {"user@example.org@x", &atDomain},      // domain is the text after the first '@'
        {"nobody@elsewhere.org", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.FindAccountForAddress(c.address), c.expected) << c.address;
}

TEST_F(MasterConfigWithAccounts, DomainAccountWithAtInDestMatchesOnlyTheDomainText)
{
    // Only the domain part is compared: "x@a@b" yields "a@b" and matches, while "a@b" yields "b"
    // and does not.
    CAccounts& odd = Add("odd", 1, "a@b");
    EXPECT_EQ(config.FindAccountForAddress("x@a@b"), &odd);
    EXPECT_EQ(config.FindAccountForAddress("a@b"), nullptr);
}

TEST_F(MasterConfigWithAccounts, DestroyingFreesMembersOfEveryAccountKind)
{
    // Run under AddressSanitizer: a leak or double free of members fails the test binary.
    auto owned = std::make_unique<CMasterConfig>();
    // One single and one domain account each get a member, so the destructor must release members
    // whatever the account kind. The mailing list and its address are allocated with new and left
    // for the configuration to free.
    for (int domain : {0, 1}) {
        CAccounts* account = owned->AddAccount(domain ? "d" : "s").Value();
        account->m_bDomainAccount = domain;
        account->m_members.push_back(std::make_unique<DomainMember>("Ann", "ann@example.com"));
    }
    owned->m_mailingLists = new MailingList{"list@example.com", 1, 0, new MailingListAddress{"a@example.com", nullptr}, nullptr};
    owned.reset();
}

TEST(CMasterConfigHeaderRules, OnlyActiveRulesWhoseFirstConditionIsNotTheBody)
{
    struct Case {
        const char* label;
        int active;
        std::vector<int> types;
        int expected;
    } cases[] = {
        {"header rule", 1, {MailSubject}, 1},
        {"inactive", 0, {MailSubject}, 0},
        {"no conditions", 1, {}, 0},
        {"body first", 1, {MailBody, MailSubject}, 0},
        {"body second", 1, {MailFrom, MailBody}, 1},
    };
    for (const Case& c : cases) {
        CMasterConfig config;
        MailRoutingRule rule;
        rule.Active = c.active;
        for (int type : c.types)
            rule.ConditionAttributeData.push_back({type, Contains, 1, "x"});
        config.m_routingRules.push_back(rule);
        EXPECT_EQ(config.HasActiveHeaderRules(), c.expected) << c.label;
    }
}

// Which steps need the spam-lists file: the ones a file that cannot be read keeps waiting.
TEST(CMasterConfigSpamListRules, AStepNeedsTheListsWhereARuleThatActsInItIsOnAList)
{
    struct Case {
        const char* label;
        int extract;
        int distribution;
        ConditionAttributeValue condition;
        int ruleActive;
        int templateActive;
        bool delivery;
        bool headerRules;
    } cases[] = {
        {"extraction alone", 1, MailCopy, {MailFrom, Contains, 1, "x"}, 1, 1, true, false},
        {"copy on a keyword", 0, MailCopy, {MailFrom, Contains, 0, "%LIST%"}, 1, 1, true, false},
        {"move on a regex in lower case", 0, FilesystemMove, {MailSubject, Regex, 1, "%list%"}, 1, 1, true, false},
        {"not pulled on a keyword", 0, MailNotPull, {MailSubject, Equals, 1, "%LIST%"}, 1, 1, false, true},
        {"not pulled, body first", 0, MailNotPull, {MailBody, Equals, 1, "%LIST%"}, 1, 1, false, false},
        {"comparison with the text", 0, MailCopy, {MailSize, Bigger, 1, "%LIST%"}, 1, 1, false, false},
        {"inactive rule", 0, MailCopy, {MailFrom, Contains, 1, "%LIST%"}, 0, 1, false, false},
        {"inactive template", 0, MailNotPull, {MailFrom, Contains, 1, "%LIST%"}, 1, 0, false, false},
        {"delete on the server", 0, MailDelete, {MailFrom, Contains, 1, "%LIST%"}, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        // Each case builds one template and one rule joined by TemplateID "t", because the rule's
        // template decides which step it acts in.
        CMasterConfig config;
        config.ExtractAttachments = c.extract;
        CMailRoutingTemplate routingTemplate;
        routingTemplate.TemplateID = "t";
        routingTemplate.DistributionType = c.distribution;
        routingTemplate.Active = c.templateActive;
        config.m_routingTemplates = {routingTemplate};
        MailRoutingRule rule;
        rule.TemplateID = "t";
        rule.Active = c.ruleActive;
        rule.ConditionAttributeData = {c.condition};
        config.m_routingRules = {rule};
        EXPECT_EQ(config.DeliveryUsesSpamLists(), c.delivery) << c.label;
        EXPECT_EQ(config.HeaderRulesUseSpamLists(), c.headerRules) << c.label;
    }
}
