/*
 * Holds one EVP digest context for MD5. Reset reinitialises it, Update feeds bytes, and FinalHex
 * finishes, stores the hex text in m_result and resets again, so the object is always ready for a
 * new digest. DigestString and DigestFile are one-call paths over these steps. Both return a
 * reference to m_result, which the next digest overwrites. OpenSSL results are checked with
 * INVARIANT rather than returned.
 */
#include "util/CMD5Digest.h"

#include <cstdio>
#include <openssl/evp.h>

#include "platform/Hex.h"
#include "platform/Invariant.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

void CMD5Digest::ContextDeleter::operator()(evp_md_ctx_st* context) const noexcept
{
    EVP_MD_CTX_free(context);
}

CMD5Digest::CMD5Digest() : m_context(EVP_MD_CTX_new())
{
    INVARIANT(m_context != nullptr);
    Reset();
}

CMD5Digest::~CMD5Digest() = default;

void CMD5Digest::Reset()
{
    // MD5 is part of OpenSSL's default provider; without it nothing here could work.
    INVARIANT(EVP_DigestInit_ex(m_context.get(), EVP_md5(), nullptr) == 1);
}

void CMD5Digest::Update(std::string_view bytes)
{
    INVARIANT(EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size()) == 1);
}

const std::string& CMD5Digest::FinalHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    INVARIANT(EVP_DigestFinal_ex(m_context.get(), digest, &length) == 1);
    // For MD5 the length is 16, giving 32 hexadecimal digits.
    m_result = platform::HexEncode(std::string_view(reinterpret_cast<const char*>(digest), length));
    // Resetting here means a following Update starts a new digest rather than extending a finished
    // one.
    Reset();
    return m_result;
}

const std::string& CMD5Digest::DigestString(std::string_view text)
{
    Reset();
    Update(text);
    return FinalHex();
}

const std::string& CMD5Digest::DigestFile(const std::filesystem::path& path)
{
    m_fileBuffer.assign(FileBufferSize, 0);
    Reset();
    m_result.clear();
    // The "e" flag is glibc's close-on-exec mode.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        return m_result;
    // Read to the end of the file whatever its size; files of 2 GB and more are digested whole.
    for (;;) {
        // A short read means either end of file or an error; ferror below tells the two apart.
        const size_t read = std::fread(m_fileBuffer.data(), 1, m_fileBuffer.size(), file.get());
        Update(std::string_view(m_fileBuffer.data(), read));
        // A file that is an exact multiple of the buffer size needs one more read that returns 0.
        // For example, a 2,000,000-byte file takes two full reads and a third empty one, and the
        // empty Update adds nothing.
        if (read < m_fileBuffer.size())
            break;
    }
    if (std::ferror(file.get())) {
        // Discards the partial digest, so a read error returns the empty m_result cleared above.
        Reset();
        return m_result;
    }
    return FinalHex();
}
