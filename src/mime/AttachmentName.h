// Turning an attachment name from a mail (outside input) into one safe file-name component of
// the Attachments folder. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace kvSpamScanFramework {

// The bare name: only the text after the last '/' or '\', control characters and NUL replaced
// by '_', every ".." replaced by '_', no leading dots or blanks; then the other blanks and the
// bidirectional controls U+200E, U+200F, U+061C, U+202A-202E and U+2066-2069 replaced by '_', so
// the name reads as it is stored ("photo\u202Egpj.exe" cannot show as "photoexe.jpg"). Never empty
// ("attachment" when nothing is left) and at most 255 bytes (cut on a UTF-8 boundary, before
// the extension when that is short, so the type stays visible).
std::string CleanAttachmentName(std::string_view raw);

// The text after the last '.', without ';'; the whole name when it has no '.'.
std::string AttachmentExtension(std::string_view name);

// "<stem>_<n>.<extension>" (or "<name>_<n>" without extension) for the n-th try of a name
// that is already taken.
std::string NumberedName(std::string_view name, int n);

}  // namespace kvSpamScanFramework
