// The checks that keep downloaded code from being installed unverified: the detached
// signature of the update list against the public key built into the program (Ed25519, or RSA
// with SHA-256), and the SHA-256 of a downloaded file against the value the signed list gives.
// OpenSSL does the cryptography. Pure functions; any thread. Failures are Permanent values
// that say what did not match; nothing is logged here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace update {

// `signatureText` is the Base64 of the signature of exactly `content`.
[[nodiscard]] platform::Result<void> VerifyListSignature(std::string_view content, std::string_view signatureText,
                                                         const std::string& publicKeyPem);

// The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits.
[[nodiscard]] platform::Result<std::string> FileSha256(const std::filesystem::path& path);

// The file's SHA-256 equals `expected` (hexadecimal, case ignored).
[[nodiscard]] platform::Result<void> CheckFileSha256(const std::filesystem::path& path, std::string_view expected);

}  // namespace update
