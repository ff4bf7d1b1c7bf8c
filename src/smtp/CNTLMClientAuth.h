// CNTLMClientAuth: the client side of an NTLM handshake (NTLMv2 responses, no key exchange),
// carried by a protocol class that implements the three token operations: SMTP sends the
// negotiate token with "AUTH NTLM", reads the challenge from the 334 reply and sends the
// authenticate token. Holds no state between handshakes; one thread.
// Statuses are SSPI-style: 0 is success, negative a failure. The carriers may throw their own
// protocol errors (CSMTPException); NTLMAuthenticate passes them through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvEmailFramework {

constexpr std::int32_t SEC_E_OK = 0;
constexpr std::int32_t SEC_E_INSUFFICIENT_MEMORY = static_cast<std::int32_t>(0x80090300u);
constexpr std::int32_t SEC_E_UNSUPPORTED_FUNCTION = static_cast<std::int32_t>(0x80090302u);
constexpr std::int32_t SEC_E_INVALID_TOKEN = static_cast<std::int32_t>(0x80090308u);
constexpr std::int32_t SEC_E_LOGON_DENIED = static_cast<std::int32_t>(0x8009030Cu);

// Largest challenge token taken, as the token buffers of the handshake hold 12000 bytes.
constexpr std::size_t kNtlmTokenBufferSize = 12000;

class CNTLMClientAuth {
public:
    virtual ~CNTLMClientAuth() = default;

    // `user` may be "DOMAIN\\name". An empty user cannot authenticate (there is no single
    // sign-on with the program's own account here): SEC_E_LOGON_DENIED without a token sent.
    std::int32_t NTLMAuthenticate(const std::string& user, const std::string& password);

protected:
    virtual std::int32_t SendNegotiateToken(std::string_view token) = 0;
    // Stores the server's challenge; SEC_E_INSUFFICIENT_MEMORY when it has kNtlmTokenBufferSize
    // bytes or more.
    virtual std::int32_t ReceiveChallengeToken(std::string& challenge) = 0;
    virtual std::int32_t SendAuthenticateToken(std::string_view token) = 0;
};

}  // namespace kvEmailFramework
