// CMD5Digest: the MD5 digest (RFC 1321) of a text or a whole file as 32 upper-case hexadecimal
// digits, the form that names spooled mail files. Owns its digest state, a 1,000,000-byte read
// buffer (kept from one file digest to the next) and the result text of its last digest, which
// the next digest overwrites. One thread at a time per object. Nothing throws; nothing is logged.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

class CMD5Digest {
public:
    CMD5Digest();
    CMD5Digest(const CMD5Digest&) = delete;
    CMD5Digest& operator=(const CMD5Digest&) = delete;
    virtual ~CMD5Digest();

    const std::string& DigestString(std::string_view text);
    // The empty text when the file cannot be opened or read to its end.
    const std::string& DigestFile(const std::filesystem::path& path);

    // The add-bytes and finish steps: Reset, Update any number of times, FinalHex.
    void Reset();
    void Update(std::string_view bytes);
    const std::string& FinalHex();

    static constexpr size_t FileBufferSize = 1000000;

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
    std::vector<char> m_fileBuffer;
    std::string m_result;
};
