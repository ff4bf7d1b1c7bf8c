/*
 * Builds and parses the NTLM messages of an NTLMv2 logon: the client's first negotiate message,
 * the parsing of the server's challenge with its target information and timestamp, and the
 * authenticate message that carries the LMv2 and NTv2 responses. BuildAuthenticateMessage gets the
 * response key from NtOwfV2 (MD4 from OpenSSL's legacy provider, then HMAC-MD5), passes it to
 * ComputeV2Responses and lays the results out as length/offset fields. Every integer on the wire
 * is little-endian and is read or written byte by byte, so host byte order plays no part. The
 * password's UTF-16 form, the NT hash, the response key and the session key are wiped once used.
 */
#include "smtp/NtlmMessages.h"

#include <memory>
#include <mutex>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include "platform/SecureClear.h"
#include "util/CMD5.h"

namespace kvEmailFramework::ntlm {
namespace {

using platform::PermanentFailure;
using platform::Result;

constexpr std::string_view kSignature{"NTLMSSP\0", 8};
constexpr std::uint32_t kMessageChallenge = 2;
constexpr std::uint32_t kMessageAuthenticate = 3;
constexpr std::uint32_t kFlagUnicode = 0x00000001u;
constexpr std::uint16_t kAvEol = 0;
constexpr std::uint16_t kAvTimestamp = 7;
constexpr std::size_t kAuthenticateHeaderSize = 64;

std::uint16_t Read16(std::string_view bytes, std::size_t at)
{
    // The byte at `at` is the low one. The caller must keep at + 1 inside `bytes`, because no
    // bound is checked here.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    // Reads two 16-bit halves, the lower one first, so four bytes from `at` must exist.
    return Read16(bytes, at) | (static_cast<std::uint32_t>(Read16(bytes, at + 2)) << 16);
}

void Append16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Append32(std::string& out, std::uint32_t value)
{
    // Each wider writer splits its value and writes the low half first, so Append64 of
    // 0x0102030405060708 gives the bytes 08 07 06 05 04 03 02 01.
    Append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Append16(out, static_cast<std::uint16_t>(value >> 16));
}

void Append64(std::string& out, std::uint64_t value)
{
    Append32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    Append32(out, static_cast<std::uint32_t>(value >> 32));
}

// A security buffer (length, maximum length, offset) of a field inside `message`.
Result<std::string_view> Field(std::string_view message, std::size_t at)
{
    // The layout at `at` is a 16-bit length, a 16-bit maximum length (ignored) and a 32-bit offset
    // from the start of the message. The caller guarantees that at + 8 lies inside `message`.
    const std::size_t length = Read16(message, at);
    const std::size_t offset = Read32(message, at + 4);
    // The length is compared with size - offset only after the offset is known to fit, so no sum
    // can overflow. For example, a 60-byte message with offset 56 and length 8 fails, since 8 > 4.
    if (offset > message.size() || length > message.size() - offset)
        return PermanentFailure("NTLM challenge: field at byte " + std::to_string(at) + " lies outside the message");
    return message.substr(offset, length);
}

// Walks the AV pairs; they must end with MsvAvEOL inside the field.
Result<bool> ReadTargetInfo(std::string_view info, Challenge& challenge)
{
    std::size_t at = 0;
    // Each entry is a 16-bit id and a 16-bit length followed by that many bytes, so four bytes
    // must remain before an entry's header is read.
    while (at + 4 <= info.size()) {
        const std::uint16_t id = Read16(info, at);
        const std::size_t length = Read16(info, at + 2);
        // Because at + 4 <= size holds here, this subtraction cannot wrap.
        if (length > info.size() - at - 4)
            return PermanentFailure("NTLM challenge: target info entry runs past its field");
        if (id == kAvEol)
            return true;
        // Only an 8-byte timestamp entry is taken. Every other id, and a timestamp of another
        // length, is stepped over. For example, a timestamp entry at 0 moves `at` to 12.
        if (id == kAvTimestamp && length == 8) {
            challenge.timestamp = Read32(info, at + 4) | (static_cast<std::uint64_t>(Read32(info, at + 8)) << 32);
            challenge.hasTimestamp = true;
        }
        at += 4 + length;
    }
    return PermanentFailure("NTLM challenge: target info has no end entry");
}

struct LibraryContextDeleter {
    void operator()(OSSL_LIB_CTX* context) const { OSSL_LIB_CTX_free(context); }
};

// MD4 from the legacy provider, fetched once into a context of our own.
const EVP_MD* LegacyMd4()
{
    // The flag, the context and the digest live for the whole process. If the context or a
    // provider fails to load, md4 stays null, and since call_once has completed, no later call
    // tries again; Md4 then reports the provider as missing.
    static std::once_flag once;
    static std::unique_ptr<OSSL_LIB_CTX, LibraryContextDeleter> context;
    static EVP_MD* md4 = nullptr;
    std::call_once(once, [] {
        context.reset(OSSL_LIB_CTX_new());
        if (context && OSSL_PROVIDER_load(context.get(), "legacy") != nullptr &&
            OSSL_PROVIDER_load(context.get(), "default") != nullptr)
            md4 = EVP_MD_fetch(context.get(), "MD4", nullptr);
    });
    return md4;
}

// HMAC-MD5 as a byte string; the digest array that held it is wiped.
Result<std::string> HmacMd5(std::string_view key, std::string_view data)
{
    // A single shared instance, used only through the const ComputeHMACMD5.
    static const CMD5 md5;
    CMD5::Digest digest{};
    if (!md5.ComputeHMACMD5(key, data, digest))
        return PermanentFailure("HMAC-MD5 failed");
    std::string bytes(reinterpret_cast<const char*>(digest.data()), digest.size());
    OPENSSL_cleanse(digest.data(), digest.size());
    return bytes;
}

std::string Concat(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

std::string_view AsBytes(const Nonce& nonce) { return {reinterpret_cast<const char*>(nonce.data()), nonce.size()}; }

// A field's length has 16 bits: a longer value (the NT response grows with the server's
// target information) fails instead of being written with a wrapped length.
bool AppendField(std::string& header, std::string& payload, std::string_view value)
{
    if (value.size() > 0xFFFF)
        return false;
    Append16(header, static_cast<std::uint16_t>(value.size()));
    Append16(header, static_cast<std::uint16_t>(value.size()));
    // Offsets count from the start of the message. The fixed part is 64 bytes, so the first value
    // lands at 64 and each later value follows the ones before it.
    Append32(header, static_cast<std::uint32_t>(kAuthenticateHeaderSize + payload.size()));
    payload.append(value);
    return true;
}

}  // namespace

std::string BuildNegotiateMessage()
{
    // The message is the 8-byte signature, message type 1, the client's flags and 16 zero bytes:
    // 32 bytes in all.
    std::string message(kSignature);
    Append32(message, 1);
    Append32(message, kNegotiateFlags);
    // Empty domain and workstation fields: the client supplies neither here.
    message.append(16, '\0');
    return message;
}

Result<Challenge> ParseChallengeMessage(std::string_view message)
{
    // The first 32 bytes hold the signature, the type at 8, the target name field at 12, the flags
    // at 20 and the 8-byte server challenge at 24, so the reads below stay inside the message.
    if (message.size() < 32 || message.substr(0, 8) != kSignature || Read32(message, 8) != kMessageChallenge)
        return PermanentFailure("NTLM challenge: not a challenge message");
    Challenge challenge;
    challenge.flags = Read32(message, 20);
    for (std::size_t i = 0; i < challenge.serverChallenge.size(); ++i)
        challenge.serverChallenge[i] = static_cast<std::uint8_t>(message[24 + i]);
    if (message.size() < 48)
        return PermanentFailure("NTLM challenge: no target info, NTLMv2 is not possible");
    // The target name is only checked to lie inside the message; its value is not kept.
    if (const auto target = Field(message, 12); !target)
        return target.Error();
    const auto info = Field(message, 40);
    if (!info)
        return info.Error();
    // The target info is copied as received, before the walk, so the same bytes go back in the
    // NTv2 blob.
    challenge.targetInfo = std::string(info.Value());
    if (const auto read = ReadTargetInfo(info.Value(), challenge); !read)
        return read.Error();
    return challenge;
}

std::string ToUtf16Le(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // The lead byte sets how many continuation bytes follow: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two and 11110xxx three. Any other lead, a stray continuation byte included,
        // gives -1.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // Keeps the payload bits of the lead: 0x1F for one extra byte, 0x0F for two and 0x07 for
        // three.
        std::uint32_t code = lead & (0x7Fu >> (extra > 0 ? extra + 1 : 0));
        // The test i + extra < size ensures every continuation byte is present.
        bool valid = extra >= 0 && i + extra < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // An invalid sequence, a value past U+10FFFF or a surrogate becomes U+FFFD. Only its lead
        // byte is consumed, so decoding restarts at the next byte.
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
            i += 1;
        } else {
            i += 1 + extra;
        }
        // A value above U+FFFF is written as a surrogate pair. For example, U+1F600 leaves 0xF600,
        // which gives 0xD83D and then 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            Append16(out, static_cast<std::uint16_t>(0xD800 + (code >> 10)));
            Append16(out, static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            Append16(out, static_cast<std::uint16_t>(code));
        }
    }
    return out;
}

Result<std::string> Md4(std::string_view data)
{
    const EVP_MD* md4 = LegacyMd4();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (md4 == nullptr || EVP_Digest(data.data(), data.size(), digest, &length, md4, nullptr) != 1)
        return PermanentFailure("MD4 is not available (OpenSSL legacy provider)");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

Result<std::string> NtOwfV2(const Credentials& credentials)
{
    // The UTF-16 password and its NT hash are as good as the password: wiped after use.
    std::string password = ToUtf16Le(credentials.password);
    auto ntHash = Md4(password);
    platform::SecureClear(password);
    if (!ntHash)
        return ntHash.Error();
    // Only ASCII a–z is uppercased. Other characters of the user name, and all of the domain, are
    // used as given.
    std::string user = credentials.user;
    for (char& c : user)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The response key is HMAC-MD5 keyed with the NT hash over the UTF-16LE form of the uppercased
    // user followed by the domain.
    auto key = HmacMd5(ntHash.Value(), ToUtf16Le(user + credentials.domain));
    platform::SecureClear(ntHash.Value());
    return key;
}

Result<V2Responses> ComputeV2Responses(std::string_view responseKey, const Nonce& serverChallenge,
                                       const Nonce& clientChallenge, std::uint64_t timestamp,
                                       std::string_view targetInfo)
{
    // The blob is an 8-byte fixed prefix, the 64-bit timestamp, the 8-byte client challenge, four
    // zero bytes, the server's target info and four more zero bytes.
    std::string blob{"\x01\x01\0\0\0\0\0\0", 8};
    Append64(blob, timestamp);
    blob.append(AsBytes(clientChallenge));
    blob.append(4, '\0');
    blob.append(targetInfo);
    blob.append(4, '\0');
    // The NT proof is HMAC-MD5 over the server challenge followed by the blob. The NTv2 response
    // is that 16-byte proof followed by the blob itself.
    const auto proof = HmacMd5(responseKey, Concat(AsBytes(serverChallenge), blob));
    // LMv2 is HMAC-MD5 over both challenges, followed by the client challenge, which makes 16 + 8
    // = 24 bytes.
    const auto lm = HmacMd5(responseKey, Concat(AsBytes(serverChallenge), AsBytes(clientChallenge)));
    if (!proof || !lm)
        return PermanentFailure("NTLMv2 response: HMAC-MD5 failed");
    auto sessionKey = HmacMd5(responseKey, proof.Value());
    if (!sessionKey)
        return sessionKey.Error();
    // Moved, so no copy of the key stays behind.
    return V2Responses{lm.Value() + std::string(AsBytes(clientChallenge)), proof.Value() + blob,
                       std::move(sessionKey.Value())};
}

Result<std::string> BuildAuthenticateMessage(const Challenge& challenge, const Credentials& credentials,
                                             const Nonce& clientChallenge, std::uint64_t now)
{
    auto key = NtOwfV2(credentials);
    if (!key)
        return key.Error();
    // The server's timestamp is used when the target info had one; otherwise `now` is used.
    auto responses = ComputeV2Responses(key.Value(), challenge.serverChallenge, clientChallenge,
                                        challenge.hasTimestamp ? challenge.timestamp : now, challenge.targetInfo);
    // The response key and the session key derived from it are as good as the password; the
    // client asks for no key exchange, so neither is needed past this point.
    platform::SecureClear(key.Value());
    if (!responses)
        return responses.Error();
    platform::SecureClear(responses.Value().sessionBaseKey);
    // With a server timestamp the LMv2 response must be zeros (MS-NLMP 3.1.5.1.2).
    const std::string lm = challenge.hasTimestamp ? std::string(24, '\0') : responses.Value().lmResponse;

    std::string header(kSignature);
    // The signature and type fill 12 bytes, the six fields add 8 bytes each (48) and the flags add
    // 4, which reaches the 64 bytes that AppendField counts offsets from. The fields must
    // therefore be appended in this order, all six of them, before the flags.
    Append32(header, kMessageAuthenticate);
    std::string payload;
    // The fields are the LM response, the NT response, the domain, the user and the workstation,
    // then an empty last field, since no key is exchanged.
    for (const std::string& field : {lm, responses.Value().ntResponse, ToUtf16Le(credentials.domain),
                                     ToUtf16Le(credentials.user), ToUtf16Le(credentials.workstation), std::string()})
        if (!AppendField(header, payload, field))
            return PermanentFailure("NTLM authenticate message: a field of " + std::to_string(field.size()) +
                                    " bytes is longer than its 16-bit length allows");
    // Keeps only the flags both sides offered and forces the Unicode bit on, since the domain,
    // user and workstation are sent as UTF-16LE.
    Append32(header, (challenge.flags & kNegotiateFlags) | kFlagUnicode);
    return header + payload;
}

}  // namespace kvEmailFramework::ntlm
