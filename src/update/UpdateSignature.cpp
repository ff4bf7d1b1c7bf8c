/*
 * Checks the update list's detached signature and the SHA-256 of downloaded files with OpenSSL.
 * VerifyListSignature parses the PEM public key, decodes the Base64 signature and verifies the
 * list's exact bytes in one call. FileSha256 hashes a file in chunks into lowercase hex, and
 * CheckFileSha256 compares that with the list's value. OpenSSL objects are held by unique_ptr with
 * their matching free functions, so every early return frees them.
 */
#include "update/UpdateSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <fstream>
#include <memory>

#include "platform/DurableFile.h"
#include "platform/Hex.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace update {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyDeleter> ReadPublicKey(const std::string& pem)
{
    // The BIO reads the PEM text in place; a key that does not parse yields a null pointer, which
    // the caller reports as an unreadable key.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyDeleter>(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

platform::Result<void> VerifyListSignature(std::string_view content, std::string_view signatureText,
                                           const std::string& publicKeyPem)
{
    const auto key = ReadPublicKey(publicKeyPem);
    if (!key)
        return platform::PermanentFailure("the update signing key cannot be read");
    const std::string signature = CUtility::Base64Decode(signatureText).bytes;
    // A signature that decodes to nothing is reported as missing.
    if (signature.empty())
        return platform::PermanentFailure("the update list has no signature");
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    // Ed25519 signs the message itself (no digest); RSA signs its SHA-256.
    const EVP_MD* digest = EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
    // Every verification failure is permanent: another try with the same list and key gives the
    // same answer.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.get()) != 1)
        return platform::PermanentFailure("the update signature check cannot start");
    // One call over the whole message, as Ed25519 requires; an RSA key gets the SHA-256 chosen
    // above.
    const int verified =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(content.data()), content.size());
    // Only 1 means valid; 0 is a bad signature and a negative value an error, and both are
    // refused.
    if (verified != 1)
        return platform::PermanentFailure("the signature of the update list does not verify");
    return {};
}

platform::Result<std::string> FileSha256(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return platform::IoFailure("open", path, errno);
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return platform::TemporaryFailure("SHA-256 cannot start");
    // 64 KiB at a time, so a large package never has to fit in memory.
    std::string buffer(65536, '\0');
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read stops short and ends the loop, but gcount still holds the bytes it got, so
        // the tail is hashed too.
        if (file.gcount() > 0)
            EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(file.gcount()));
    }
    // The loop also ends at end of file; only bad() tells a read error from a normal end.
    if (file.bad())
        return platform::IoFailure("read", path, errno);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    // SHA-256 gives 32 bytes, so the text is 64 lowercase hex digits.
    return platform::HexEncode(std::string_view(reinterpret_cast<const char*>(digest), length),
                               platform::HexCase::Lower);
}

platform::Result<void> CheckFileSha256(const std::filesystem::path& path, std::string_view expected)
{
    auto actual = FileSha256(path);
    if (!actual)
        return actual.Error();
    // Case is ignored and blanks around the listed value are trimmed; a mismatch is permanent,
    // which Install reports as Refused.
    if (!util::EqualsNoCase(actual.Value(), util::Trim(expected)))
        return platform::PermanentFailure("the SHA-256 of " + path.filename().string() + " is " + actual.Value() +
                                          ", the update list says " + std::string(expected));
    return {};
}

}  // namespace update
