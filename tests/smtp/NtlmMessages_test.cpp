/*
 * Checks the NTLM helpers against the NTLMv2 example of the published protocol: MD4, the response
 * key, the LMv2 and NTv2 responses, the session base key, the CHALLENGE parser and the
 * AUTHENTICATE builder. The helpers at the top turn expected hex into bytes and results back into
 * lowercase hex. The example's inputs are shared by every test. A CHALLENGE is parsed first, and
 * the builder then takes it with credentials, a client challenge and a local time.
 */
#include "smtp/NtlmMessages.h"

#include <gtest/gtest.h>

#include "platform/Hex.h"

using namespace kvEmailFramework::ntlm;

namespace {

// Lowercase output lets every expectation be written as a plain lowercase hex literal.
std::string Hex(std::string_view bytes) { return platform::HexEncode(bytes, platform::HexCase::Lower); }

// Reads two hex digits per byte, so "0a0b" gives the bytes 0x0a and 0x0b.
std::string Bytes(std::string_view hex)
{
    std::string bytes;
    // The loop stops when fewer than two digits remain, so an odd trailing digit is dropped. A
    // non-hex pair makes std::stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// The NTLMv2 example of the published NTLM protocol document (section 4.2.4).
const Credentials kExampleUser{"User", "Domain", "Password", "COMPUTER"};
const Nonce kServerChallenge{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
// This client challenge shows up verbatim in the expected results, for instance as the eight
// trailing 0xaa bytes of the LM response.
const Nonce kClientChallenge{0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
const std::string kExampleChallenge = Bytes(
    "4e544c4d53535000020000000c000c003800000033828ae20123456789abcdef"
    "00000000000000002400240044000000060070170000000f5300650072007600"
    "6500720002000c0044006f006d00610069006e0001000c005300650072007600"
    "6500720000000000");
const std::string kExampleTargetInfo = Bytes(
    "02000c0044006f006d00610069006e0001000c00530065007200760065007200"
    "00000000");

}  // namespace

TEST(NtlmV2KnownAnswers, ResponseKeyResponsesAndSessionKeyMatchThePublishedExample)
{
    // The response key depends only on the credentials, so it is checked on its own before any
    // challenge is involved.
    const auto key = NtOwfV2(kExampleUser);
    ASSERT_TRUE(key) << key.Error().text;
    EXPECT_EQ(Hex(key.Value()), "0c868a403bfd7a93a3001ef22ef02e3f");

    // Passing time 0 keeps the NTv2 blob fixed, so the example's answers can be reproduced.
    const auto responses = ComputeV2Responses(key.Value(), kServerChallenge, kClientChallenge, 0, kExampleTargetInfo);
    ASSERT_TRUE(responses);
    // An LMv2 response is a 16-byte HMAC followed by the 8-byte client challenge, 24 bytes in all.
    EXPECT_EQ(Hex(responses.Value().lmResponse), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    // Only the first 16 bytes, the proof, are compared. The rest is the blob built from the
    // timestamp, the client challenge and the target info.
    EXPECT_EQ(Hex(responses.Value().ntResponse.substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
    EXPECT_EQ(Hex(responses.Value().sessionBaseKey), "8de40ccadbc14a82f15cb0ad0de95ca3");
}

TEST(NtlmV2KnownAnswers, Md4OfTheRfcTestSuite)
{
    // Even empty input yields a full 16-byte digest.
    EXPECT_EQ(Hex(Md4("").Value()), "31d6cfe0d16ae931b73c59d7e0c089c0");
    EXPECT_EQ(Hex(Md4("abc").Value()), "a448017aaf21d8525fc10ae87aa6729d");
}

TEST(NtlmChallengeParser, ReadsThePublishedChallenge)
{
    const auto challenge = ParseChallengeMessage(kExampleChallenge);
    ASSERT_TRUE(challenge) << challenge.Error().text;
    // The flags are read little-endian from the four bytes at offset 20.
    EXPECT_EQ(challenge.Value().flags, 0xe28a8233u);
    EXPECT_EQ(challenge.Value().serverChallenge, kServerChallenge);
    EXPECT_EQ(challenge.Value().targetInfo, kExampleTargetInfo);
    // The example's target info carries no timestamp entry, so the builder falls back to the
    // caller's time.
    EXPECT_FALSE(challenge.Value().hasTimestamp);
}

TEST(NtlmChallengeParser, RefusesMessagesThatBreakABound)
{
    struct Case {
        const char* label;
        std::string message;
    };
    std::string targetInfoPastEnd = kExampleChallenge;
    // Byte 40 is the low byte of the target info length.
    targetInfoPastEnd[40] = '\x30';  // length 0x30 > what follows offset 0x44
    std::string targetNamePastEnd = kExampleChallenge;
    // Byte 16 is the low byte of the target name's offset.
    targetNamePastEnd[16] = '\x7f';  // offset far beyond the message
    std::string entryPastField = kExampleChallenge;
    entryPastField[0x44 + 2] = '\x40';  // first AV pair claims 64 bytes
    // Cutting the last four bytes removes the terminating entry. Lowering the length and the
    // maximum length at bytes 40 and 42 to 0x20 keeps the field inside the message, so the missing
    // terminator is the only fault.
    std::string noEndEntry = kExampleChallenge.substr(0, kExampleChallenge.size() - 4);
    noEndEntry[40] = '\x20';
    noEndEntry[42] = '\x20';
    std::string wrongType = kExampleChallenge;
    // Byte 8 is the message type, and 3 names an AUTHENTICATE message rather than a CHALLENGE.
    wrongType[8] = '\x03';
    const Case cases[] = {
        {"empty", ""},
        {"short header", kExampleChallenge.substr(0, 31)},
        {"no target info", kExampleChallenge.substr(0, 40)},
        {"wrong signature", "NTLMSSQ" + kExampleChallenge.substr(7)},
        {"wrong type", wrongType},
        {"target info past end", targetInfoPastEnd},
        {"target name past end", targetNamePastEnd},
        {"AV pair past its field", entryPastField},
        {"AV list without end", noEndEntry},
    };
    // Each case must fail on its own, and the label says which one did not.
    for (const Case& c : cases)
        EXPECT_FALSE(ParseChallengeMessage(c.message)) << c.label;
}

TEST(NtlmAuthenticateMessage, CarriesTheV2ResponsesAndNamesInsideTheMessage)
{
    const auto challenge = ParseChallengeMessage(kExampleChallenge);
    ASSERT_TRUE(challenge);
    const auto message = BuildAuthenticateMessage(challenge.Value(), kExampleUser, kClientChallenge, 0);
    ASSERT_TRUE(message);
    const std::string& m = message.Value();
    // 64 bytes cover the signature, the type, six field descriptors and the flags.
    ASSERT_GE(m.size(), 64u);
    EXPECT_EQ(m.substr(0, 12), std::string("NTLMSSP\0\3\0\0\0", 12));
    // Each descriptor holds a 16-bit length at `at` and an offset at `at + 4`. Only the offset's
    // low two bytes are read, which is enough for a message under 64 KiB.
    auto field = [&](std::size_t at) {
        const std::size_t length = static_cast<std::uint8_t>(m[at]) | (static_cast<std::uint8_t>(m[at + 1]) << 8);
        const std::size_t offset = static_cast<std::uint8_t>(m[at + 4]) | (static_cast<std::uint8_t>(m[at + 5]) << 8);
        EXPECT_LE(offset + length, m.size());
        return m.substr(offset, length);
    };
    EXPECT_EQ(Hex(field(12)), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    EXPECT_EQ(Hex(field(20).substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
    // Names travel as UTF-16LE.
    EXPECT_EQ(field(28), ToUtf16Le("Domain"));
    EXPECT_EQ(field(36), ToUtf16Le("User"));
    EXPECT_EQ(field(44), ToUtf16Le("COMPUTER"));
    EXPECT_EQ(field(52), "");  // no key exchange
}

TEST(NtlmAuthenticateMessage, ServerTimestampIsUsedAndTheLmResponseIsZero)
{
    Challenge challenge;
    challenge.serverChallenge = kServerChallenge;
    challenge.targetInfo = Bytes("07000800010203040506070800000000");
    // Written little-endian, this timestamp appears in the message as the bytes 01 through 08.
    challenge.timestamp = 0x0807060504030201ull;
    challenge.hasTimestamp = true;
    // The caller's time, 42, must be ignored in favour of the server's timestamp.
    const auto message = BuildAuthenticateMessage(challenge, kExampleUser, kClientChallenge, 42);
    ASSERT_TRUE(message);
    // With a server timestamp the LM response is sent as 24 zero bytes.
    EXPECT_NE(message.Value().find(std::string(24, '\0')), std::string::npos);
    // The timestamp followed directly by the client challenge shows the server's time went into
    // the blob.
    EXPECT_NE(message.Value().find(Bytes("0102030405060708") + std::string(kClientChallenge.begin(), kClientChallenge.end())),
              std::string::npos);
}

TEST(NtlmUtf16, ConvertsMultibyteAndSurrogatesAndReplacesBrokenSequences)
{
    // 'A' gives 41 00, and the two-byte sequence for U+00E4 gives e4 00.
    EXPECT_EQ(Hex(ToUtf16Le("A\xc3\xa4")), "4100e400");
    // A four-byte sequence lies beyond the BMP and becomes a surrogate pair of two code units.
    EXPECT_EQ(Hex(ToUtf16Le("\xf0\x9f\x98\x80")), "3dd800de");
    // A lone lead byte becomes one U+FFFD.
    EXPECT_EQ(Hex(ToUtf16Le("\xc3")), "fdff");
    // Here a truncated three-byte sequence yields one U+FFFD per byte it holds.
    EXPECT_EQ(Hex(ToUtf16Le("\xe2\x82")), "fdfffdff");
}

// The NT response carries the server's target information: 48 bytes more than it. Past the
// 16-bit length of its field the message is refused instead of written with a wrapped length.
TEST(NtlmAuthenticateMessage, TargetInfoThatOverflowsAFieldLengthIsRefused)
{
    // 65487 + 48 = 65535 just fits a 16-bit length, while 65488 + 48 = 65536 wraps, so it must be
    // refused.
    const std::pair<std::size_t, bool> cases[] = {{65487, true}, {65488, false}, {65535, false}};
    for (const auto& [size, fits] : cases) {
        SCOPED_TRACE(size);
        Challenge challenge;
        challenge.serverChallenge = kServerChallenge;
        challenge.targetInfo = std::string(size, '\0');
        const auto message = BuildAuthenticateMessage(challenge, kExampleUser, kClientChallenge, 42);
        EXPECT_EQ(static_cast<bool>(message), fits);
        if (!message) {
            // The error names the 16-bit limit so that it can be told apart from other refusals.
            EXPECT_NE(message.Error().text.find("16-bit length"), std::string::npos);
        }
    }
}
