// The NTLM messages of an NTLMv2 client (negotiate, challenge, authenticate) and the NTLMv2
// computation, built on OpenSSL. Pure functions on byte strings; any thread. The client never
// asks for key exchange, so no session key leaves it.
//
// MD4 (for the NT hash) lives only in OpenSSL's "legacy" provider; it is loaded into a private
// library context so the rest of the process keeps the default providers. Failures of the
// crypto library or of a challenge that breaks a bound come back as a Failure (Permanent).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace kvEmailFramework::ntlm {

using Nonce = std::array<std::uint8_t, 8>;

struct Challenge {
    std::uint32_t flags = 0;
    Nonce serverChallenge{};
    std::string targetInfo;        // the AV pairs as sent, terminator included
    std::uint64_t timestamp = 0;   // MsvAvTimestamp when the server sent one
    bool hasTimestamp = false;
};

struct Credentials {
    std::string user;         // UTF-8
    std::string domain;       // UTF-8
    std::string password;     // UTF-8
    std::string workstation;  // UTF-8, may be empty
};

struct V2Responses {
    std::string lmResponse;      // 24 bytes
    std::string ntResponse;      // NTProofStr followed by the client blob
    std::string sessionBaseKey;  // 16 bytes
};

// NTLMSSP_NEGOTIATE_* flags the client asks for: Unicode, OEM, request target, NTLM,
// always sign, extended session security, 128-bit.
constexpr std::uint32_t kNegotiateFlags = 0x00000001u | 0x00000002u | 0x00000004u | 0x00000200u | 0x00008000u |
                                          0x00080000u | 0x20000000u;

std::string BuildNegotiateMessage();
// Checks the signature, the message type and that every field lies inside the message.
platform::Result<Challenge> ParseChallengeMessage(std::string_view message);

// UTF-8 to UTF-16LE bytes; invalid sequences become U+FFFD.
std::string ToUtf16Le(std::string_view utf8);
platform::Result<std::string> Md4(std::string_view data);

// NTOWFv2: HMAC-MD5(MD4(UTF-16LE(password)), UTF-16LE(upper-case(user) + domain)).
platform::Result<std::string> NtOwfV2(const Credentials& credentials);
// The responses of MS-NLMP 3.3.2 for a response key, the server's and our challenge, the time
// (100 ns units since 1601) and the server's target info.
platform::Result<V2Responses> ComputeV2Responses(std::string_view responseKey, const Nonce& serverChallenge,
                                                 const Nonce& clientChallenge, std::uint64_t timestamp,
                                                 std::string_view targetInfo);
// The authenticate message for a parsed challenge. Uses the server's timestamp when it sent
// one (then the LM response is 24 zero bytes), else `now` (100 ns units since 1601).
platform::Result<std::string> BuildAuthenticateMessage(const Challenge& challenge, const Credentials& credentials,
                                                       const Nonce& clientChallenge, std::uint64_t now);

}  // namespace kvEmailFramework::ntlm
