// SecuredCopy: the mail as it is delivered once the attachment pass took parts out of it, with
// the notice (AttachmentNotice) that names the stored files:
// - a multipart/mixed mail loses the parts taken out (each from its delimiter line to the next
//   delimiter) and gets the notice as its last part;
// - any other multipart mail is wrapped: its header lines stay at the top, without their
//   Content-* lines, with "MIME-Version: 1.0" where it had none and a new multipart/mixed
//   Content-Type whose boundary occurs nowhere in the mail; its first part is the old mail body
//   (parts taken out of it) under the old Content-* lines, its second the notice. A signature
//   part stays whole, and no reader shows the notice in place of the body;
// - a mail taken out as a whole (one part, or a message) keeps its header lines the same way,
//   and the notice is its only part.
// Every other byte stays as it was. Pure but for the sink; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mime/AttachmentNotice.h"
#include "mime/AttachmentPlan.h"
#include "mime/MimePart.h"
#include "platform/Result.h"

namespace kvSpamScanFramework {

struct _MsgAttachment;

// Hands the secured copy of `text` (parsed into `root`) to `sink` piece by piece; the notice
// names `entries` and gets its boundary here. `taken` in mail order.
[[nodiscard]] platform::Result<void> WriteSecuredCopy(
    std::string_view text, const _MimePart& root, const std::vector<TakenPart>& taken, AttachmentNotice notice,
    const std::vector<_MsgAttachment>& entries, const std::function<platform::Result<void>(std::string_view)>& sink);

}  // namespace kvSpamScanFramework
