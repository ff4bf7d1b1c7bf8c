/*
 * Runs one NTLM handshake over the three token calls of its carrier, for a user given as a bare
 * name or as domain and name. SecureClear wipes the password copy and the authenticate token
 * afterwards.
 */
#include "smtp/CNTLMClientAuth.h"

#include <chrono>

#include <openssl/rand.h>

#include "smtp/NtlmMessages.h"
#include "platform/SecureClear.h"

namespace kvEmailFramework {
namespace {

// Windows time: 100 ns units since 1601-01-01, used when the server sends no timestamp.
std::uint64_t NowAsFileTime()
{
    constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Microseconds are scaled by 10 into 100 ns units; at the Unix epoch this gives
    // 116444736000000000.
    return (kSecondsFrom1601To1970 * 1000000ull + static_cast<std::uint64_t>(since1970.count())) * 10ull;
}

// The password copy is wiped however the handshake ends, also when a carrier throws.
struct WipedCredentials : ntlm::Credentials {
    WipedCredentials() = default;
    WipedCredentials(const WipedCredentials&) = delete;
    WipedCredentials& operator=(const WipedCredentials&) = delete;
    ~WipedCredentials() { platform::SecureClear(password); }
};

}  // namespace

std::int32_t CNTLMClientAuth::NTLMAuthenticate(const std::string& user, const std::string& password)
{
    WipedCredentials credentials;
    // The split is at the first backslash: CORP\alice gives domain CORP and user alice, and a name
    // ending in a backslash leaves the user empty.
    const size_t backslash = user.find('\\');
    credentials.domain = backslash == std::string::npos ? std::string() : user.substr(0, backslash);
    credentials.user = backslash == std::string::npos ? user : user.substr(backslash + 1);
    if (credentials.user.empty())
        return SEC_E_LOGON_DENIED;
    credentials.password = password;

    std::int32_t status = SendNegotiateToken(ntlm::BuildNegotiateMessage());
    std::string challengeBytes;
    // The challenge is read only if the negotiate token went, and any negative status is returned
    // as it is.
    if (status >= 0)
        status = ReceiveChallengeToken(challengeBytes);
    if (status < 0)
        return status;
    const auto challenge = ntlm::ParseChallengeMessage(challengeBytes);
    ntlm::Nonce clientChallenge{};
    if (!challenge || RAND_bytes(clientChallenge.data(), static_cast<int>(clientChallenge.size())) != 1)
        return SEC_E_INVALID_TOKEN;
    auto authenticate = ntlm::BuildAuthenticateMessage(challenge.Value(), credentials, clientChallenge, NowAsFileTime());
    // The password is cleared once the response is built, before the network send; the destructor
    // clears it on every other exit, exceptions included.
    platform::SecureClear(credentials.password);
    if (!authenticate)
        return SEC_E_UNSUPPORTED_FUNCTION;
    status = SendAuthenticateToken(authenticate.Value());
    platform::SecureClear(authenticate.Value());
    return status;
}

}  // namespace kvEmailFramework
