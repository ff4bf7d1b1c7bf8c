/*
 * Tests CMD5: Hash and ComputeHMACMD5 fill a 16-byte Digest and are expected to return true.
 * ToHexString writes that digest as lower-case hex.
 */
#include "util/CMD5.h"

#include <gtest/gtest.h>

namespace {

std::string HashHex(std::string_view data)
{
    CMD5::Digest digest{};
    EXPECT_TRUE(CMD5().Hash(data, digest));
    return CMD5::ToHexString(digest);
}

std::string HmacHex(std::string_view key, std::string_view data)
{
    CMD5::Digest digest{};
    EXPECT_TRUE(CMD5().ComputeHMACMD5(key, data, digest));
    return CMD5::ToHexString(digest);
}

TEST(CMD5, HashGivesRfc1321DigestInLowerCase)
{
    EXPECT_EQ(HashHex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(HashHex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CMD5, ToHexStringWritesHighNibbleFirst)
{
    // Each byte becomes two digits, high nibble first: 0x0F gives "0f", 0xA0 gives "a0", and zero
    // bytes give "00".
    CMD5::Digest digest{};
    digest[0] = 0x0F;
    digest[15] = 0xA0;
    EXPECT_EQ(CMD5::ToHexString(digest), "0f0000000000000000000000000000a0");
}

// A key longer than the 64-byte block is hashed first; the last row has both key and data empty.
TEST(CMD5, HmacMd5Rfc2104AndRfc2202Vectors)
{
    struct Case { const char* label; std::string key; std::string data; const char* mac; };
    const Case cases[] = {
        {"RFC 2104 1", std::string(16, '\x0B'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"RFC 2104 2", "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {"RFC 2104 3", std::string(16, '\xAA'), std::string(50, '\xDD'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"key longer than a block", std::string(80, '\xAA'),
         "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {"empty key and data", "", "", "74e6f7298a9c2d168935f58c001bad88"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HmacHex(c.key, c.data), c.mac) << c.label;
}

TEST(CMD5, CramMd5ExampleOfRfc2195)
{
    EXPECT_EQ(HmacHex("tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>"),
              "b913a602c7eda7a495b4e6e7334d3890");
}

}  // namespace
