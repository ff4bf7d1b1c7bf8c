/*
 * Wraps OpenSSL's EVP calls. The constructor fetches the HMAC implementation once into m_hmac, and
 * each ComputeHMACMD5 call builds its own context from it, names MD5 as the digest through a
 * parameter list, feeds the key and data, and finishes into the 16-byte Digest. Hash uses the
 * one-shot EVP_Digest with MD5 and needs no fetched state.
 */
#include "util/CMD5.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/Hex.h"

void CMD5::MacDeleter::operator()(evp_mac_st* mac) const noexcept
{
    EVP_MAC_free(mac);
}

CMD5::CMD5() : m_hmac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr)) {}

CMD5::~CMD5() = default;

bool CMD5::Hash(std::string_view data, Digest& out) const
{
    unsigned length = 0;
    // Success needs both OpenSSL's result and a written length of exactly 16 bytes.
    return EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_md5(), nullptr) == 1 &&
           length == out.size();
}

bool CMD5::ComputeHMACMD5(std::string_view key, std::string_view data, Digest& out) const
{
    if (!m_hmac)
        return false;
    // Each call has its own context, so calls on several threads share only the fetched MAC. The
    // context is freed when the scope ends.
    const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(m_hmac.get()),
                                                                           &EVP_MAC_CTX_free);
    if (!context)
        return false;
    // A writable array, because the parameter constructor takes a char pointer; size 0 lets
    // OpenSSL measure the text itself.
    char digestName[] = "MD5";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    size_t length = 0;
    // OpenSSL takes a null key pointer as "no key"; an empty key must still be a key.
    static const unsigned char kEmpty = 0;
    const auto* keyBytes = key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
    // The steps short-circuit, so a failed init or update never reaches final.
    return EVP_MAC_init(context.get(), keyBytes, key.size(), params) == 1 &&
           EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
           EVP_MAC_final(context.get(), out.data(), &length, out.size()) == 1 && length == out.size();
}

std::string CMD5::ToHexString(const Digest& digest)
{
    return platform::HexEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                               platform::HexCase::Lower);
}
