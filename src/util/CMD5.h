// CMD5: MD5 (RFC 1321) and HMAC-MD5 (RFC 2104) into 16 bytes, for the POP3 APOP login and SMTP
// CRAM-MD5. Owns the OpenSSL HMAC implementation it fetched at construction; when that failed,
// every operation returns false. Hash and ComputeHMACMD5 are safe on several threads at once.
// Nothing throws; nothing is logged.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

struct evp_mac_st;

class CMD5 {
public:
    using Digest = std::array<unsigned char, 16>;

    CMD5();
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;
    virtual ~CMD5();

    bool Hash(std::string_view data, Digest& out) const;
    // A key longer than 64 bytes is replaced by its MD5 first (RFC 2104).
    bool ComputeHMACMD5(std::string_view key, std::string_view data, Digest& out) const;
    // 32 lower-case hexadecimal digits, high nibble first.
    static std::string ToHexString(const Digest& digest);

private:
    struct MacDeleter {
        void operator()(evp_mac_st* mac) const noexcept;
    };
    std::unique_ptr<evp_mac_st, MacDeleter> m_hmac;
};
