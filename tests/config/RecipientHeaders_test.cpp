/*
 * Checks the recipient-header helpers: IsRecipientHeader must accept every name in
 * kRecipientHeaders in any letter case and reject near misses. HeaderFromShortKey must map each
 * short key, whatever its case, to its full header name and hand back any other text unchanged.
 */
#include "config/RecipientHeaders.h"

#include <gtest/gtest.h>

namespace {

TEST(IsRecipientHeader, KnowsTheTwelveHeadersInAnyCase)
{
    for (const char* header : kRecipientHeaders) {
        EXPECT_EQ(IsRecipientHeader(header), 1) << header;
        std::string lower(header);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(IsRecipientHeader(lower), 1) << lower;
    }
    // Near misses must fail: a trailing space, an added suffix, an empty name and headers outside
    // the list, so only letter case is ignored.
    for (const char* other : {"Reply-To", "From", "", "TO ", "X-TO-2", "Resent-To"})
        EXPECT_EQ(IsRecipientHeader(other), 0) << other;
}

TEST(HeaderFromShortKey, Table)
{
    struct Case {
        const char* key;
        const char* header;
    } cases[] = {
        {"xrcptto", "X-RCPT-TO"},     {"XENVTO", "X-ENVELOPE-TO"},  {"xrcpt", "X-RECIPIENT"},
        {"XTO", "X-TO"},              {"delto", "DELIVERED-TO"},    {"EnvTo", "ENVELOPE-TO"},
        {"xlyris", "X-LYRIS-Message-ID"}, {"xoriginalto", "X-ORIGINAL-TO"},
        {"Subject", "Subject"},       {"TO", "TO"},                 {"", ""},
        {"xto ", "xto "},
    };
    // Matching of short keys ignores case ("XENVTO", "EnvTo"); an unknown key, the empty string
    // and a key with a trailing space come back exactly as given.
    for (const Case& c : cases)
        EXPECT_EQ(HeaderFromShortKey(c.key), c.header) << c.key;
}

}  // namespace
