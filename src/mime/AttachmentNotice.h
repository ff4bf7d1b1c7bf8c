// AttachmentNotice: the part that closes a secured mail and tells its reader which attachments
// were taken out and where their files are. A message/rfc822 part holding a short plain-text
// mail from the postmaster; every line ends with CR LF and the text body is quoted-printable,
// so names with 8-bit bytes or '=' arrive unchanged. A value; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvSpamScanFramework {

struct _MsgAttachment;

// "file://" and the absolute path with every byte outside A-Za-z0-9-._~/ as %XX: a link a
// mail reader opens whatever blanks, non-ASCII letters or '>' the path holds.
std::string FileLink(std::string_view absolutePath);

// One line of a notice that names a stored file, without its line break:
// "<name> : \t<file:///...>", the name as it is, the link by FileLink.
std::string StoredFileLine(std::string_view name, std::string_view absolutePath);

struct AttachmentNotice {
    std::string boundary;    // of the multipart the notice closes
    std::string pathPrefix;  // "<account folder>/Attachments/<id>_"
    std::string postmaster;

    // "--boundary", the part's header and its mail, naming every extracted entry.
    std::string Text(const std::vector<_MsgAttachment>& entries) const;
    // "--boundary--" and CR LF.
    std::string ClosingDelimiter() const;
};

}  // namespace kvSpamScanFramework
