// Sha256Hex: the SHA-256 digest (FIPS 180-4) of bytes as 64 lower-case hexadecimal digits, for
// fixed-length keys of texts of any length. Pure function over OpenSSL's digest; any thread.
#pragma once

#include <string>
#include <string_view>

namespace util {

std::string Sha256Hex(std::string_view bytes);

}  // namespace util
