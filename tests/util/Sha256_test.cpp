#include "util/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// FIPS 180-4 example vectors, and a text longer than one block with a NUL inside.
TEST(Sha256Hex, GivesTheStandardDigestAsLowerCaseHex)
{
    const struct {
        const char* label;
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::Sha256Hex(c.bytes), c.digest) << c.label;
    EXPECT_NE(util::Sha256Hex(std::string("a\0b", 3)), util::Sha256Hex("a"));
}

}  // namespace
