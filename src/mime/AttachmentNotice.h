// AttachmentNotice: the part that closes a secured mail and tells its reader which attachments
// were taken out and where their files are. A message/rfc822 part holding a short plain-text
// mail from the postmaster; every line ends with CR LF and the text body is quoted-printable,
// so names with 8-bit bytes or '=' arrive unchanged. A value; any thread.
#pragma once

#include <string>
#include <vector>

namespace kvSpamScanFramework {

struct _MsgAttachment;

struct AttachmentNotice {
    std::string boundary;    // of the top-level multipart
    std::string pathPrefix;  // "<account folder>/Attachments/<id>_"
    std::string postmaster;

    // "--boundary", the part's header and its mail, naming every extracted entry.
    std::string Text(const std::vector<_MsgAttachment>& entries) const;
    // "--boundary--" and CR LF.
    std::string ClosingDelimiter() const;
};

}  // namespace kvSpamScanFramework
