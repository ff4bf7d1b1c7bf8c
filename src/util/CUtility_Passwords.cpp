// Stored passwords of the configuration files: the Base64 form every file is written in and the
// legacy scrambled form some old files still hold.
#include "util/CUtility.h"

#include <algorithm>

#include "platform/SecureClear.h"
#include "util/Charset.h"

std::string CUtility::EncodeBase64Text(std::string_view text)
{
    return std::move(Base64Encode(text, Base64NoLineBreaks).bytes);
}

std::string CUtility::DecodeBase64Text(std::string_view stored)
{
    _EncodedData decoded = Base64Decode(stored);
    const size_t end = decoded.bytes.find('\0');
    // The Windows program stored the password's 8-bit (Windows-1252) bytes; this one stores
    // UTF-8. Both read back whole.
    std::string password = util::BytesToText(std::string_view(decoded.bytes).substr(0, end));
    FreeEncodedBuffer(decoded);
    return password;
}

std::string CUtility::UnscrambleText(std::string_view stored)
{
    // The Windows program scrambled the low byte of each UTF-16 code unit. Its files are read as
    // UTF-8 text here, so each character stands for one code unit.
    std::string bytes;
    util::ForEachCodePoint(util::BytesToText(stored), [&](char32_t codePoint) {
        bytes.push_back(static_cast<char>((codePoint - LegacyScrambleOffset) & 0xFF));
    });
    std::reverse(bytes.begin(), bytes.end());
    // The bytes were the password's Windows-1252 form, never UTF-8.
    std::string password = util::Windows1252ToUtf8(bytes);
    platform::SecureClear(bytes);
    return password;
}

std::vector<std::string> CUtility::ScrambledForms(std::string_view password)
{
    std::optional<std::string> bytes = util::Utf8ToWindows1252(password);
    if (!bytes)
        return {};
    std::string latin1;
    std::string windows;
    bool highBytes = false;
    for (auto it = bytes->rbegin(); it != bytes->rend(); ++it) {
        const auto byte = static_cast<unsigned char>(*it + LegacyScrambleOffset);
        util::AppendUtf8(latin1, byte);
        util::AppendUtf8(windows, byte < 0x80 ? char32_t{byte} : char32_t{0xFF00} + byte);
        highBytes = highBytes || byte >= 0x80;
    }
    platform::SecureClear(*bytes);
    std::vector<std::string> forms;
    forms.push_back(std::move(latin1));
    if (highBytes)
        forms.push_back(std::move(windows));
    else
        platform::SecureClear(windows);
    return forms;
}
