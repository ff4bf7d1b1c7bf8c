// Recipient determination of domain accounts as a table over parsed mail files: where the
// candidates come from (X-Telmora-RCPT, the enabled recipient headers, RECEIVED lines) and which
// of them the account keeps (its domains, destreplace, members or anonymous addresses).
#include <gtest/gtest.h>

#include <filesystem>

#include "config/CMasterConfig.h"
#include "delivery/RecipientDetermination.h"
#include "mime/CMessage.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace {

struct AccountSetup {
    int domainAccount = 1;
    std::string dest = "dom.test";
    std::string destreplace;
    int allowanonymous = 1;
    std::vector<std::string> members;
    // Not part of the account: when set, the test adds the RECEIVED entry to the preparsed header
    // list given to the parser, although the config leaves that entry disabled.
    bool receivedEnabled = false;
};

struct RecipientCase {
    const char* label;
    std::string headers;
    AccountSetup account;
    std::vector<std::string> expected;
    // Empty means every expected address has memberIndex -1; otherwise one index per expected
    // address, in the same order.
    std::vector<int> memberIndexes;  // empty: every entry -1
};

// The default account with one change.
template <class Change>
AccountSetup Setup(Change change)
{
    // Starts from the defaults above: a domain account for dom.test that allows anonymous
    // addresses, has no members and leaves RECEIVED off. A case's lambda then changes only the
    // fields it names.
    AccountSetup setup;
    change(setup);
    return setup;
}

// Joins quoted display names with bracketed addresses, comma-separated, until the value reaches at
// least 16000 characters. LongToAddresses must run the same loop so that the expected list matches
// entry for entry.
std::string LongToHeader()
{
    std::string value;
    for (int i = 0; value.size() < 16000; ++i)
        value += (value.empty() ? "" : ", ") + std::string("\"Person ") + std::to_string(i) + "\" <p" +
                 std::to_string(i) + "@dom.test>";
    return "To: " + value + "\r\n";
}

std::vector<std::string> LongToAddresses()
{
    std::vector<std::string> addresses;
    std::string value;
    // The size is checked before each append, so the last entry carries the value past 16000. Both
    // builders therefore stop after the same i.
    for (int i = 0; value.size() < 16000; ++i) {
        value += (value.empty() ? "" : ", ") + std::string("\"Person ") + std::to_string(i) + "\" <p" +
                 std::to_string(i) + "@dom.test>";
        addresses.push_back("p" + std::to_string(i) + "@dom.test");
    }
    return addresses;
}

// The fuzzer's smallest stalling input: Received lines that repeat "@<domain>." without a
// blank, each line (within the parser's 16 KB for a header value) one piece naming the domain
// over a thousand times, and many such lines.
constexpr int kStallingLines = 60;

std::string ReceivedRepeatingTheDomain()
{
    std::string repeated;
    // "@dom.test." is 10 characters, so 1400 repeats make 14000 characters per Received line, each
    // naming the domain with no blank between.
    for (int i = 0; i < 1400; ++i)
        repeated += "@dom.test.";
    std::string headers;
    for (int line = 0; line < kStallingLines; ++line)
        headers += "Received: from x" + std::to_string(line) + " by " + repeated + " for <c" + std::to_string(line) +
                   "@dom.test>\r\n";
    return headers;
}

std::vector<std::string> ReceivedRepeatingTheDomainAddresses()
{
    std::vector<std::string> addresses;
    for (int line = 0; line < kStallingLines; ++line)
        addresses.push_back("c" + std::to_string(line) + "@dom.test");
    return addresses;
}

class Recipients : public ::testing::TestWithParam<RecipientCase> {};

}  // namespace

TEST_P(Recipients, AreTheAccountsAddressesOfTheMail)
{
    CapturedLog logs;
    CMasterConfig config;
    testsupport::TempDir data;
    config.m_strDataFolder = data.Path().string() + "/";
    config.SetDefaultPreparsedHeaders();
    std::vector<std::string> preparsed;
    // The parser keeps only the headers in this list, so RECEIVED lines yield candidates only in
    // the cases that enable them. ReceivedIgnoredWhenNotEnabled relies on this.
    for (const CustomPreparsed& entry : config.m_preparsed)
        if (entry.enabled || (GetParam().account.receivedEnabled && entry.header == "RECEIVED"))
            preparsed.push_back(entry.header);
    CAccounts account("sales", config);
    const AccountSetup& setup = GetParam().account;
    account.m_bDomainAccount = setup.domainAccount;
    account.dest = setup.dest;
    // Called right after dest is assigned, because dest may hold several domains joined by ';', as
    // in LongTopLevelDomainKept.
    account.SplitDestinations();
    account.destreplace = setup.destreplace;
    account.allowanonymous = setup.allowanonymous;
    for (const std::string& member : setup.members)
        account.m_members.push_back(std::make_unique<DomainMember>("m", member));

    const std::filesystem::path file = data.Path() / "mail.mail";
    // The headers are followed by a Subject, a blank line and a body, so the case's headers form
    // the whole header block the parser reads.
    testsupport::WriteFileText(file, GetParam().headers + "Subject: s\r\n\r\nbody\r\n");
    kvSpamScanFramework::CMessage message(preparsed, logs.Log());
    ASSERT_EQ(message.LoadFromFile(file.string()), 0);

    // The kept addresses are read back from message.m_destinations. The returned count must be 1
    // when any address was kept and 0 when none was (NoneAccepted).
    const int found = DetermineRecipients(&message, &account, logs.Log());
    std::vector<std::string> addresses;
    std::vector<int> members;
    for (const auto& destination : message.m_destinations) {
        addresses.push_back(destination.address);
        members.push_back(destination.memberIndex);
    }
    EXPECT_EQ(addresses, GetParam().expected);
    EXPECT_EQ(found, GetParam().expected.empty() ? 0 : 1);
    // With no explicit indexes, the expected list is -1 repeated once per expected address.
    const std::vector<int> expectedMembers = GetParam().memberIndexes.empty()
                                                 ? std::vector<int>(GetParam().expected.size(), -1)
                                                 : GetParam().memberIndexes;
    EXPECT_EQ(members, expectedMembers);
}

// In ToAndCcDuplicateTakenOnce the first spelling is kept and the later "ANNA" copy is dropped. In
// ProductHeaderWins, X-Telmora-RCPT replaces the To header rather than adding to it.
// OtherDomainRejectedEvenAnonymous shows that anonymous acceptance applies only inside the
// account's domains.
INSTANTIATE_TEST_SUITE_P(
    Table, Recipients,
    ::testing::Values(
        RecipientCase{"DisplayNameAndBareAddress", "To: \"Anna B.\" <anna@dom.test>, bob@dom.test\r\n", {},
                      {"anna@dom.test", "bob@dom.test"}, {}},
        RecipientCase{"ToAndCcDuplicateTakenOnce", "To: anna@dom.test\r\nCc: ANNA@dom.test, carl@dom.test\r\n", {},
                      {"anna@dom.test", "carl@dom.test"}, {}},
        RecipientCase{"SemicolonList", "To: anna@dom.test;bob@dom.test\r\n", {}, {"anna@dom.test", "bob@dom.test"},
                      {}},
        RecipientCase{"ProductHeaderWins", "X-Telmora-RCPT: a@dom.test;b@dom.test\r\nTo: z@dom.test\r\n", {},
                      {"a@dom.test", "b@dom.test"}, {}},
        RecipientCase{"OtherDomainRejectedEvenAnonymous", "To: anna@dom.test, eve@other.test\r\n", {},
                      {"anna@dom.test"}, {}},
        RecipientCase{"DestReplaceCountsAsDomain", "To: c@alias.test, d@dom.test\r\n", Setup([](AccountSetup& a) { a.destreplace = "alias.test"; }),
                      {"c@alias.test", "d@dom.test"}, {}},
        RecipientCase{"MembersOnlyWithoutAnonymous", "To: eve@dom.test, anna@dom.test\r\n",
                      Setup([](AccountSetup& a) { a.members = {"bob@dom.test", "Anna@dom.test"}; a.allowanonymous = 0; }), {"anna@dom.test"}, {1}},
        RecipientCase{"MemberIndexWithAnonymous", "To: eve@dom.test, anna@dom.test\r\n",
                      Setup([](AccountSetup& a) { a.members = {"anna@dom.test"}; }), {"eve@dom.test", "anna@dom.test"}, {-1, 0}},
        // Top-level domains of any length up to 63 letters are addresses (".company", ".solutions").
        RecipientCase{"LongTopLevelDomainKept", "To: a@example.company, b@dom.test;c@firma.solutions\r\n",
                      Setup([](AccountSetup& a) { a.dest = "dom.test;example.company;firma.solutions"; }),
                      {"a@example.company", "b@dom.test", "c@firma.solutions"}, {}},
        RecipientCase{"ReceivedLinesGiveOwnDomainOnly",
                      "Received: from relay.other.test by mx.dom.test for <c@dom.test>; x@other.test\r\n"
                      "To: undisclosed-recipients:;\r\n",
                      Setup([](AccountSetup& a) { a.receivedEnabled = true; }), {"c@dom.test"}, {}},
        RecipientCase{"ReceivedIgnoredWhenNotEnabled",
                      "Received: from relay by mx for <c@dom.test>\r\nTo: d@dom.test\r\n", {}, {"d@dom.test"}, {}},
        // A group names its members after its colon and ends with ";"; an empty group names none.
        RecipientCase{"GroupGivesEveryMember", "To: team: a@dom.test, b@dom.test;\r\n", {},
                      {"a@dom.test", "b@dom.test"}, {}},
        RecipientCase{"GroupsBesideAddresses",
                      "To: \"The Team\": Ann <a@dom.test>, b@dom.test;, c@dom.test\r\nCc: empty:;, d@dom.test\r\n", {},
                      {"a@dom.test", "b@dom.test", "c@dom.test", "d@dom.test"}, {}},
        // Every character an atom may hold stays in the local part.
        RecipientCase{"ApostropheKeptInLocalPart",
                      "To: o'brien@dom.test, \"Pat O'Neil\" <pat.o'neil@dom.test>\r\n", {},
                      {"o'brien@dom.test", "pat.o'neil@dom.test"}, {}},
        RecipientCase{"EveryAtomCharacterKept", "To: a!#$%&*+/=?^_`{|}~-z@dom.test, 'quoted@dom.test'\r\n", {},
                      {"a!#$%&*+/=?^_`{|}~-z@dom.test", "quoted@dom.test"}, {}},
        RecipientCase{"ApostropheKeptInReceivedLines", "Received: by mx.dom.test for <o'brien@dom.test>\r\n",
                      Setup([](AccountSetup& a) { a.receivedEnabled = true; }), {"o'brien@dom.test"}, {}},
        RecipientCase{"HeaderValueOf16KB", LongToHeader(), {}, LongToAddresses(), {}},
        RecipientCase{"ReceivedRepeatingTheDomainWithoutBlanks", ReceivedRepeatingTheDomain(),
                      Setup([](AccountSetup& a) { a.receivedEnabled = true; }), ReceivedRepeatingTheDomainAddresses(), {}},
        RecipientCase{"NoneAccepted", "To: eve@other.test\r\n", {}, {}, {}}),
    testsupport::ByLabel());

TEST(SplitAddressList, AppendsOnlyNewValidAddressesAndReturnsEmpty)
{
    CapturedLog logs;
    UniqueAddresses addresses({"anna@dom.test"});
    EXPECT_EQ(SplitAddressList("not an address, ANNA@dom.test, \"B\" <bob@dom.test>;carl@dom.test", addresses,
                               logs.Log()),
              "");
    EXPECT_EQ(addresses.List(), (std::vector<std::string>{"anna@dom.test", "bob@dom.test", "carl@dom.test"}));
}
