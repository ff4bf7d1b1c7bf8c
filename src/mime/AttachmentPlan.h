// AttachmentPlan: which parts of one mail the attachment rule (AttachmentRule) takes out, found
// by walking every part of the parsed mail:
// - a multipart is judged by its parts only, at any depth; in a multipart/digest a part without
//   Content-Type is a message/rfc822 part (RFC 2046 5.1.5);
// - a mail that is one part is judged by its given names only;
// - a message part (a forwarded mail, a report; also a mail whose root is one) is judged by its
//   given names and by the parts of the mail it carries, under the same rules (a base64 or
//   quoted-printable body decoded first): where any of them would be taken out, the whole
//   message part is taken out as one file ("message.eml" unless it has a name), and nothing is
//   ever cut out of it on its own. A message part nested deeper than 8 messages, and any
//   message/partial, is taken out unread; message/external-body carries no body and stays.
// Results: the parts to take out, in mail order, or why the pass cannot go on (the mail is past
// the parser's limits, or a part needs the type lists while they cannot be read); the names
// judged and kept, for the log. The parses of carried mails count toward the mail's limits.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mime/AttachmentRule.h"
#include "mime/ExtractionSettings.h"
#include "mime/MimePart.h"

namespace kvSpamScanFramework {

// One part the pass takes out.
struct TakenPart {
    const _MimePart* part = nullptr;  // in the mail's own tree
    std::string storedName;           // clean
    std::string type;                 // the first type that took it out
};

struct AttachmentPlan {
    std::vector<TakenPart> taken;
    std::vector<std::string> kept;  // the stored names of the parts judged and kept
    std::string pastLimit;          // the first parser limit the mail is past; empty when none
    std::string heldName;           // a part that needs the type lists: its name; empty when none
};

// Message levels read below the mail itself; a message part one level deeper is taken out.
inline constexpr int kMaxMessageLevels = 8;

// The plan for the mail `text`, parsed into `root` with `limits`.
AttachmentPlan PlanExtraction(std::string_view text, const _MimePart& root, MimeParseLimits& limits,
                              const ExtractionSettings& settings);

}  // namespace kvSpamScanFramework
