// The import's rules without a server: which entries are kept, filter values from the
// directory escaped, the first relative name of a DN, and which servers are tried in order.
#include "directory/DirectoryEntryRules.h"

#include <gtest/gtest.h>

#include <map>

#include "directory/DirectoryServers.h"
#include "testsupport/ParamLabel.h"

namespace {

// One row of the keep table: the entry's name and DN as given to IsImportedEntry, and whether the
// entry must be kept.
struct KeepCase {
    const char* label;
    const char* name;
    const char* dn;
    bool kept;
};

class KeepRule : public ::testing::TestWithParam<KeepCase> {};

// Each row runs on its own, so a failing row shows up under its label rather than hiding the rows
// after it.
TEST_P(KeepRule, KeepsOnlyNamedUsersInUnitsOutsideTheExcludedOnes)
{
    EXPECT_EQ(IsImportedEntry(GetParam().name, GetParam().dn), GetParam().kept);
}

// The rows show that an entry is kept only with a non-empty name and a DN whose parent is an
// upper-case "OU=" unit. The CN=Users container and lower-case "ou=" are rejected. Computers,
// Domain Controllers, Inaktive and Workstations are excluded, and Workstations also when it sits
// deeper under OU=Berlin. The unit names are compared with case, so "OU=computers" is kept.
INSTANTIATE_TEST_SUITE_P(
    Entries, KeepRule,
    ::testing::Values(KeepCase{"InUnit", "Anna", "CN=Anna,OU=Sales,DC=corp,DC=example", true},
                      KeepCase{"UsersContainer", "Anna", "CN=Anna,CN=Users,DC=corp,DC=example", false},
                      KeepCase{"EmptyName", "", "CN=Anna,OU=Sales,DC=corp,DC=example", false},
                      KeepCase{"LowerCaseUnit", "Anna", "CN=Anna,ou=Sales,DC=corp,DC=example", false},
                      KeepCase{"ExcludedDeeper", "Pc", "CN=Pc,OU=Workstations,OU=Berlin,DC=corp,DC=example", false},
                      KeepCase{"Inactive", "Old", "CN=Old,OU=Inaktive,DC=corp,DC=example", false},
                      KeepCase{"Computers", "Pc", "CN=Pc,OU=Computers,DC=corp,DC=example", false},
                      KeepCase{"DomainControllers", "Dc", "CN=Dc,OU=Domain Controllers,DC=corp,DC=example", false},
                      KeepCase{"ExcludedNameInLowerCase", "Anna", "CN=Anna,OU=computers,DC=corp,DC=example", true}),
    testsupport::ByLabel());

// Each of *, (, ), backslash and NUL becomes a backslash and two lower-case hex digits. So
// "a)(mail=*" turns into "a\29\28mail=\2a" and cannot close the filter or open a clause. UTF-8
// bytes such as the umlauts pass through unchanged.
TEST(FilterValue, DirectoryValuesCannotChangeTheFilter)
{
    EXPECT_EQ(EscapeFilterValue("Meyer*"), "Meyer\\2a");
    EXPECT_EQ(EscapeFilterValue("a)(mail=*"), "a\\29\\28mail=\\2a");
    EXPECT_EQ(EscapeFilterValue("back\\slash"), "back\\5cslash");
    // The length 5 keeps the embedded NUL; a plain literal would stop at it and test only "nul".
    EXPECT_EQ(EscapeFilterValue(std::string("nul\0x", 5)), "nul\\00x");
    EXPECT_EQ(EscapeFilterValue("Jörg Müller"), "Jörg Müller");
}

// The value starts after the first '=' and runs to the first comma not escaped by a backslash.
// Escapes are then decoded: "\," gives ",", and "\2A" gives "*" from its hex digits. Without a
// comma the rest of the text is the value; without '=' the result is empty.
TEST(FirstRdn, ValueUpToTheFirstUnescapedComma)
{
    EXPECT_EQ(FirstRdnValue("CN=Anna Schulz,OU=Sales,DC=corp"), "Anna Schulz");
    EXPECT_EQ(FirstRdnValue("CN=Meyer\\, Hans,OU=Sales"), "Meyer, Hans");
    EXPECT_EQ(FirstRdnValue("CN=a\\2Ab,OU=Sales"), "a*b");
    EXPECT_EQ(FirstRdnValue("CN=single"), "single");
    EXPECT_EQ(FirstRdnValue("no equals sign"), "");
}

TEST(ServerChoice, ConfiguredServerWinsOverDns)
{
    DirectorySettings settings;
    settings.server = "dc9.corp.example";
    settings.lookupSrv = [](const std::string&) -> std::vector<std::string> {
        ADD_FAILURE() << "DNS asked although a server is configured";
        return {};
    };
    EXPECT_EQ(DirectoryServerUris(settings).Value(), std::vector<std::string>{"ldaps://dc9.corp.example"});
    settings.server = "ldap://dc9.corp.example:389";
    EXPECT_EQ(DirectoryServerUris(settings).Value(), std::vector<std::string>{"ldap://dc9.corp.example:389"});
}

TEST(ServerChoice, DomainControllersFirstThenAnyLdapServerOfTheDomain)
{
    std::map<std::string, std::vector<std::string>> records = {
        {"_ldap._tcp.dc._msdcs.corp.example", {"dc1.corp.example:389", "dc2.corp.example:636"}},
        {"_ldap._tcp.corp.example", {"ldap.corp.example:389"}},
    };
    std::vector<std::string> asked;
    DirectorySettings settings;
    settings.dnsDomain = "corp.example";
    settings.lookupSrv = [&](const std::string& name) {
        asked.push_back(name);
        // On a missing name, std::map's operator[] inserts and returns an empty vector, so an
        // erased record reads as "no servers" rather than failing.
        return records[name];
    };
    EXPECT_EQ(DirectoryServerUris(settings).Value(),
              (std::vector<std::string>{"ldap://dc1.corp.example:389", "ldaps://dc2.corp.example:636"}));
    records.erase("_ldap._tcp.dc._msdcs.corp.example");
    EXPECT_EQ(DirectoryServerUris(settings).Value(), std::vector<std::string>{"ldap://ldap.corp.example:389"});
    EXPECT_EQ(asked, (std::vector<std::string>{"_ldap._tcp.dc._msdcs.corp.example", "_ldap._tcp.dc._msdcs.corp.example",
                                               "_ldap._tcp.corp.example"}));
    records.clear();
    // With no records at all the call still succeeds and only the list of servers is empty.
    EXPECT_TRUE(DirectoryServerUris(settings).Value().empty());
}

}  // namespace
