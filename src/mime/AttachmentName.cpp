#include "mime/AttachmentName.h"

#include "util/BareFileName.h"
#include "util/Charset.h"

namespace kvSpamScanFramework {
namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxExtensionBytes = 32;  // with its dot

// Cuts to `limit` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, size_t limit)
{
    text.resize(util::Utf8SafeCut(text, limit));
    return text;
}

// Cuts to the limit but keeps a short extension, so that a long name cannot hide the type
// the attachment rules check.
std::string CutKeepingExtension(std::string name)
{
    if (name.size() <= kMaxNameBytes)
        return name;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
        return CutUtf8(std::move(name), kMaxNameBytes);
    const std::string extension = name.substr(dot);
    std::string stem = CutUtf8(name.substr(0, dot), kMaxNameBytes - extension.size());
    while (stem.size() > 1 && stem.back() == '.')
        stem.pop_back();  // no ".." where stem and extension meet
    return stem + extension;
}

// The bidirectional controls (U+200E, U+200F, U+061C, U+202A-202E, U+2066-2069) in UTF-8: a
// name holding one can show in another order than it is ("photo\u202Egpj.exe" shows as
// "photoexe.jpg").
bool IsBidiControlAt(std::string_view text, size_t pos, size_t& length)
{
    const auto byte = [&](size_t i) -> unsigned char { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    if (byte(pos) == 0xD8 && byte(pos + 1) == 0x9C) {
        length = 2;
        return true;
    }
    if (byte(pos) != 0xE2)
        return false;
    length = 3;
    const unsigned char second = byte(pos + 1);
    const unsigned char third = byte(pos + 2);
    return (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

// Blanks and bidirectional controls as '_', so the name reads as it is stored.
std::string WithoutBlanksAndBidiControls(std::string_view raw)
{
    std::string name;
    name.reserve(raw.size());
    for (size_t pos = 0; pos < raw.size(); ++pos) {
        size_t length = 0;
        if (raw[pos] == ' ') {
            name += '_';
        } else if (IsBidiControlAt(raw, pos, length)) {
            name += '_';
            pos += length - 1;
        } else {
            name += raw[pos];
        }
    }
    return name;
}

}  // namespace

std::string CleanAttachmentName(std::string_view raw)
{
    std::string name = CutKeepingExtension(WithoutBlanksAndBidiControls(util::BareFileName(raw)));
    // Never nameless and never hidden, whatever the cut left.
    if (name.empty() || name.front() == '.')
        name.insert(0, "attachment");
    return name;
}

std::string AttachmentExtension(std::string_view name)
{
    const size_t dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? name : name.substr(dot + 1));
    std::erase(extension, ';');
    return extension;
}

std::string NumberedName(std::string_view name, int n)
{
    const size_t dot = name.rfind('.');
    const std::string suffix = '_' + std::to_string(n);
    if (dot == std::string_view::npos || dot == 0)
        return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

}  // namespace kvSpamScanFramework
