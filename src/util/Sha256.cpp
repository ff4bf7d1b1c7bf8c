#include "util/Sha256.h"

#include <openssl/evp.h>

#include <array>

#include "platform/Hex.h"
#include "platform/Invariant.h"

namespace util {

std::string Sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, 32> digest{};
    unsigned length = 0;
    INVARIANT(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) == 1 &&
              length == digest.size());
    return platform::HexEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                               platform::HexCase::Lower);
}

}  // namespace util
