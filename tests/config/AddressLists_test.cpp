#include "config/AddressLists.h"

#include <gtest/gtest.h>

namespace {

using List = std::vector<std::string>;

TEST(ParseAddressList, Table)
{
    struct Case {
        const char* label;
        const char* text;
        List before;
        List after;
    } cases[] = {
        {"names and commas", "Anna <anna@example.test>, bob@example.test", {}, {"anna@example.test", "bob@example.test"}},
        {"semicolons", "Anna <anna@example.test>; Bob <bob@example.test>", {}, {"anna@example.test", "bob@example.test"}},
        {"same address in another case once", "a@example.test, A@EXAMPLE.test", {}, {"a@example.test"}},
        {"address already listed", "x@example.test, y@example.test", {"X@example.test"}, {"X@example.test", "y@example.test"}},
        {"nothing valid leaves the list alone", "not an address, , ;", {"k@example.test"}, {"k@example.test"}},
        {"empty text", "", {}, {}},
        {"commas and semicolons mixed keep the middle address", "a@example.test, b@example.test;c@example.test", {},
         {"a@example.test", "b@example.test", "c@example.test"}},
        {"a group gives its members", "team: a@example.test, Bob <b@example.test>;", {},
         {"a@example.test", "b@example.test"}},
        {"an empty group gives none", "undisclosed-recipients:;", {}, {}},
        {"apostrophe kept", "o'brien@example.test", {}, {"o'brien@example.test"}},
    };
    for (const Case& c : cases) {
        UniqueAddresses list(c.before);
        ParseAddressList(c.text, list);
        EXPECT_EQ(list.List(), c.after) << c.label;
    }
}

TEST(ParseAddressList, AddressesJoinedBySemicolonsNeverFormOneEntry)
{
    // The address pattern accepts "a@x;b@y" as one text; as one recipient it would be refused.
    UniqueAddresses list;
    ParseAddressList("a@example.test;b@example.test", list);
    EXPECT_EQ(list.List(), (List{"a@example.test", "b@example.test"}));
}

TEST(CollectDomainAddresses, Table)
{
    struct Case {
        const char* label;
        const char* domain;
        const char* text;
        List before;
        List after;
    } cases[] = {
        {"addresses of the domain in lower case", " Example.TEST ",
         "Anna <Anna@Example.test>, bob@other.test, carl@example.test", {},
         {"anna@example.test", "carl@example.test"}},
        {"twice is once", "example.test", "a@example.test, <A@example.test>", {}, {"a@example.test"}},
        {"received header", "example.test", "from mx by host for <c@example.test>; Tue, 1 Jan 2030", {},
         {"c@example.test"}},
        {"text without the domain leaves the list alone", "example.test", "x@other.test", {"k@example.test"},
         {"k@example.test"}},
        {"found address added after the existing ones", "example.test", "d@example.test", {"k@example.test"},
         {"k@example.test", "d@example.test"}},
    };
    for (const Case& c : cases) {
        UniqueAddresses list(c.before);
        EXPECT_EQ(CollectDomainAddresses(c.domain, c.text, list), 0) << c.label;
        EXPECT_EQ(list.List(), c.after) << c.label;
    }
}

TEST(CollectDomainAddresses, LongerDomainsAreNoAddressesOfTheDomain)
{
    UniqueAddresses list;
    (void)CollectDomainAddresses("example.test", "x@example.test.evil.test, y@example.testing, z@example.test-x.org", list);
    EXPECT_TRUE(list.List().empty()) << list.List().front();
}

TEST(CollectDomainAddresses, CommaWithoutBlankDoesNotGlueTheNeighbourOn)
{
    // Reaching back only to white space took "a@other.test" and lost "b@example.test".
    UniqueAddresses list;
    (void)CollectDomainAddresses("example.test", "To: a@other.test,b@example.test;c@example.test", list);
    EXPECT_EQ(list.List(), (List{"b@example.test", "c@example.test"}));
}

// One piece naming the domain again and again ("@d.test.@d.test....", the fuzzer's stalling
// input) is looked at once: the work grows with the text, not with its square.
TEST(CollectDomainAddresses, PieceRepeatingTheDomainIsTakenOnce)
{
    std::string piece;
    for (int i = 0; i < 200000; ++i)
        piece += "@d.test.";
    UniqueAddresses list;
    (void)CollectDomainAddresses("d.test", "by " + piece + " for <a@d.test>; " + piece, list);
    EXPECT_EQ(list.List(), (List{"a@d.test"}));
}

// Many addresses found one header after another: the list holds each once.
TEST(UniqueAddresses, HoldsEachAddressOnceWhateverItsCase)
{
    UniqueAddresses list({"Anna@d.test"});
    EXPECT_FALSE(list.Append("anna@D.TEST"));
    EXPECT_TRUE(list.Append("bob@d.test"));
    EXPECT_TRUE(list.Holds("BOB@d.test"));
    EXPECT_EQ(list.List(), (List{"Anna@d.test", "bob@d.test"}));
}

}  // namespace
