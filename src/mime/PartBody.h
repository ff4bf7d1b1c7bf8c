// PartBody: the body of one MIME part as it stands in the mail, and its content decoded by its
// Content-Transfer-Encoding: base64 and quoted-printable are decoded, any other encoding (none,
// 7bit, 8bit, binary, an unknown one) gives the bytes as they are. Decoding goes in chunks of
// at most 1 MiB of input to a sink, so a large part is never held twice. Pure functions; any
// thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mime/MimePart.h"
#include "platform/Result.h"

namespace kvSpamScanFramework {

// The part's body in `text` (the text it was parsed from) without the line break that belongs
// to the delimiter after it.
std::string_view BodyOf(std::string_view text, const _MimePart& part);

// Hands the decoded content to `sink` piece by piece; the first failure of the sink ends it.
[[nodiscard]] platform::Result<void> DecodeBody(const _MimePart& part, std::string_view body,
                                                const std::function<platform::Result<void>(std::string_view)>& sink);

// The decoded content as one text.
std::string DecodedBody(const _MimePart& part, std::string_view body);

}  // namespace kvSpamScanFramework
