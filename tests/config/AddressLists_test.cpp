/*
 * Tests two functions that append e-mail addresses found in free text to a list. ParseAddressList
 * reads header-style lists split at commas and semicolons, taking addresses out of display names
 * and groups. CollectDomainAddresses picks out the addresses of one domain wherever they stand in
 * the text, in lower case. Both skip an address whose form, without regard to case, is already
 * listed, leave an entry that is already there as it was written, and append new addresses after
 * the existing ones.
 */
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
        // Each case starts from its own copy of the earlier list, so an address is also checked
        // against entries that were there before the call.
        List list = c.before;
        ParseAddressList(c.text, list);
        // The label names the failing row, because the table rows share one assertion.
        EXPECT_EQ(list, c.after) << c.label;
    }
}

TEST(ParseAddressList, AddressesJoinedBySemicolonsNeverFormOneEntry)
{
    // The address pattern accepts "a@x;b@y" as one text; as one recipient it would be refused.
    List list;
    // Without a blank, the semicolon must still split the text, giving two entries rather than one
    // string that holds both.
    ParseAddressList("a@example.test;b@example.test", list);
    EXPECT_EQ(list, (List{"a@example.test", "b@example.test"}));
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
        List list = c.before;
        // The return value is 0 in every row here; what the tests check is the list.
        EXPECT_EQ(CollectDomainAddresses(c.domain, c.text, list), 0) << c.label;
        EXPECT_EQ(list, c.after) << c.label;
    }
}

TEST(CollectDomainAddresses, LongerDomainsAreNoAddressesOfTheDomain)
{
    List list;
    (void)CollectDomainAddresses("example.test", "x@example.test.evil.test, y@example.testing, z@example.test-x.org", list);
    // The message is built only when the check fails, that is when the list is not empty, and it
    // shows the first address that was wrongly taken.
    EXPECT_TRUE(list.empty()) << list.front();
}

TEST(CollectDomainAddresses, CommaWithoutBlankDoesNotGlueTheNeighbourOn)
{
    // Reaching back only to white space took "a@other.test" and lost "b@example.test".
    List list;
    (void)CollectDomainAddresses("example.test", "To: a@other.test,b@example.test;c@example.test", list);
    // The comma and the semicolon, each with no blank after it, both end an address, so only the
    // two addresses of the domain are taken.
    EXPECT_EQ(list, (List{"b@example.test", "c@example.test"}));
}

}  // namespace
