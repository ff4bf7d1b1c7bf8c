/*
 * Builds the closing part of a secured mail: a delimiter for the given boundary, a message/rfc822
 * header, then a small mail whose plain-text body is encoded line by line as quoted-printable with
 * CR LF ends. Each extracted entry becomes one line with its name and a file link built from
 * pathPrefix plus that name.
 */
#include "mime/AttachmentNotice.h"

#include "mime/CMessage.h"
#include "platform/Hex.h"
#include "util/CUtility.h"

namespace kvSpamScanFramework {
namespace {

constexpr const char* kProductTitle = "Telmora Sorvane 10";

std::string QuotedPrintableLine(const std::string& line)
{
    return CUtility::QPEncode(line).bytes + "\r\n";
}

bool IsLinkCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string FileLink(std::string_view absolutePath)
{
    std::string link = "file://";
    for (const char c : absolutePath)
        link += IsLinkCharacter(c) ? std::string(1, c) : "%" + platform::HexEncode(std::string_view(&c, 1));
    return link;
}

std::string StoredFileLine(std::string_view name, std::string_view absolutePath)
{
    return std::string(name) + " : \t<" + FileLink(absolutePath) + ">";
}

std::string AttachmentNotice::Text(const std::vector<_MsgAttachment>& entries) const
{
    std::string text = "--" + boundary + "\r\n";
    text += "Content-Type: message/rfc822;\r\n\r\n";
    text += "From: Postmaster <" + postmaster + ">\r\n";
    text += std::string("Subject: ") + kProductTitle + " Removed Attachments: (" + std::to_string(entries.size()) +
            " Items)\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain;\r\n\tcharset=\"utf-8\"\r\n";
    text += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    text += QuotedPrintableLine(std::string(kProductTitle) +
                                " has detected and extracted following attachments based on a security rule.");
    // A rule line of 71 underscores separates the heading sentence from the file list.
    text += QuotedPrintableLine(std::string(71, '_'));
    for (const _MsgAttachment& entry : entries)
        if (entry.extracted == 1)
            text += QuotedPrintableLine(StoredFileLine(entry.name, pathPrefix + entry.name));
    text += "\r\n";
    text += QuotedPrintableLine(" You can access it on the above locations, or please contact Your administrator or "
                                "postmaster.");
    return text;
}

std::string AttachmentNotice::ClosingDelimiter() const
{
    return "--" + boundary + "--\r\n";
}

}  // namespace kvSpamScanFramework
