/*
 * Tests how mail file IDs are made and checked. A server's unique ID of three or more characters
 * gives its bare MD5 digest whatever the account, while one- and two-character IDs also depend on
 * the account. An empty unique ID gives a new random ID on each call. NewFreeMailFileId keeps
 * drawing candidates until the database callback reports one unknown, and IsMailFileId accepts
 * exactly 32 hex digits.
 */
#include "spool/MailFileId.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace {

bool HasIdShape(const std::string& id)
{
    // Accepts upper-case hex only, which is stricter than IsMailFileId; every generated ID is
    // expected in upper case.
    return id.size() == 32 && id.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

struct IdCase {
    const char* label;
    const char* uniqueId;
};

class StableIds : public ::testing::TestWithParam<IdCase> {};

}  // namespace

TEST(MailFileId, LongUniqueIdGivesTheDigestEarlierSpoolsAreNamedBy)
{
    // MD5("abc") from RFC 1321; the account takes no part, as in every earlier spool.
    EXPECT_EQ(MakeMailFileId("sales", "abc", platform::DefaultClock()), "900150983CD24FB0D6963F7D28E17F72");
    // The same unique ID under another account gives the same digest.
    EXPECT_EQ(MakeMailFileId("other", "abc", platform::DefaultClock()), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_P(StableIds, SameUniqueIdGivesTheSameIdOnEveryRun)
{
    const std::string first = MakeMailFileId("sales", GetParam().uniqueId, platform::DefaultClock());
    EXPECT_TRUE(HasIdShape(first)) << first;
    // A second call with the same input must give the same ID, so the ID is not random or
    // time-based for a non-empty unique ID.
    EXPECT_EQ(MakeMailFileId("sales", GetParam().uniqueId, platform::DefaultClock()), first);
}

INSTANTIATE_TEST_SUITE_P(UniqueIds, StableIds,
                         ::testing::Values(IdCase{"one_digit_imap_uid", "7"}, IdCase{"two_digit_imap_uid", "99"},
                                           IdCase{"three_characters", "100"},
                                           IdCase{"dovecot_uidl", "0000000158a1b2c3"}),
                         testsupport::ByLabel());

TEST(MailFileId, ShortUniqueIdsOfTwoAccountsGiveDifferentIds)
{
    EXPECT_NE(MakeMailFileId("sales", "1", platform::DefaultClock()),
              MakeMailFileId("support", "1", platform::DefaultClock()));
    // Nor does a short ID of one account meet the bare digest of a long one.
    EXPECT_NE(MakeMailFileId("sales", "12", platform::DefaultClock()),
              MakeMailFileId("sales", "sales12", platform::DefaultClock()));
}

TEST(MailFileId, NoUniqueIdGivesAFreshRandomIdEachTime)
{
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const std::string id = MakeMailFileId("sales", "", platform::DefaultClock());
        EXPECT_TRUE(HasIdShape(id)) << id;
        ids.insert(id);
    }
    // The set drops duplicates, so any repeat among the 50 draws leaves fewer than 50 entries.
    EXPECT_EQ(ids.size(), 50u);
}

TEST(MailFileId, NewFreeIdAvoidsSpoolFilesAndDatabaseIds)
{
    testsupport::TempDir folder;
    std::set<std::string> asked;
    // Every candidate the database is asked about is refused until the fourth one.
    const auto known = [&asked](const std::string& id) {
        asked.insert(id);
        // Reports the first three distinct candidates as known and the fourth as free; a repeated
        // candidate would not grow the set.
        return asked.size() < 4;
    };
    const std::string id = NewFreeMailFileId(AccountSpool(folder.Folder()), known, platform::DefaultClock());
    EXPECT_TRUE(HasIdShape(id)) << id;
    EXPECT_EQ(asked.size(), 4u);
    // The chosen ID must also have no mail file in the spool folder.
    EXPECT_FALSE(AccountSpool(folder.Folder()).HoldsMail(id));
}

TEST(MailFileId, NoFreeIdWhenEveryDrawIsKnown)
{
    testsupport::TempDir folder;
    // When the callback reports every candidate as known, the result is an empty string rather
    // than an ID.
    EXPECT_EQ(NewFreeMailFileId(AccountSpool(folder.Folder()), [](const std::string&) { return true; }, platform::DefaultClock()),
              "");
}

TEST(MailFileId, OnlyThirtyTwoHexDigitsNameAFile)
{
    const std::string id = "0123456789ABCDEF0123456789ABCDEF";
    EXPECT_TRUE(IsMailFileId(id));
    EXPECT_TRUE(IsMailFileId("0123456789abcdef0123456789abcdef"));
    // Rejected: empty, a path, 33 and 31 characters, a slash, and the non-hex 'G'.
    for (const std::string& bad : {std::string(), std::string("../../etc/passwd"), id + "0", id.substr(1),
                                  std::string("0123456789ABCDEF0123456789ABCDE/"), std::string(31, '0') + "G"})
        EXPECT_FALSE(IsMailFileId(bad)) << bad;
}
