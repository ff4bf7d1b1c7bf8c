/*
 * Builds one part of a composed mail: normalised text, or a file that IsAttachment marks and that
 * is sent in base64. Render writes a non-root part's header, its body, each child under this
 * part's boundary, then the footer. Children are stored by copy, so changes to a part after
 * AddChildBodyPart do not reach the added copy.
 */
#include "mime/CSMTPBodyPart.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "net/CSMTPException.h"
#include "platform/UniqueFd.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace {

constexpr std::uint64_t kMaxAttachmentSize = 0xFFFFFFFFull;  // the file size must fit 32 bits

// File names become quoted header parameters; these characters would end the value or line.
std::string SafeTitle(std::string title)
{
    // For example, a file titled a"b.txt becomes a_b.txt.
    for (char& c : title)
        if (c == '"' || c == '\r' || c == '\n' || c == '\\')
            c = '_';
    return title;
}

}  // namespace

// Each part gets its own boundary, so nested multiparts never share one.
CSMTPBodyPart::CSMTPBodyPart() : m_sBoundary(CUtility::CreateGuidText()) {}

void CSMTPBodyPart::SetText(std::string_view text)
{
    m_sText.clear();
    m_sText.reserve(text.size() + text.size() / 32);
    // CR LF, a lone CR and a lone LF each become one CR LF; for example "a\rb\nc\r\n" gives
    // "a\r\nb\r\nc\r\n".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            m_sText += "\r\n";
        } else {
            m_sText += text[i];
        }
    }
    m_sContentType = "text/plain";
}

void CSMTPBodyPart::SetAttachment(const std::string& path)
{
    m_sFilename = path;
    // Only the last path component is shown to the recipient, never the folder.
    m_sTitle = SafeTitle(std::filesystem::path(path).filename().string());
    m_sContentType = "application/octet-stream";
}

int CSMTPBodyPart::AddChildBodyPart(const CSMTPBodyPart& part)
{
    m_children.push_back(part);
    // The index of the new child, counting from 0.
    return static_cast<int>(m_children.size()) - 1;
}

CSMTPBodyPart* CSMTPBodyPart::FindFirstBodyPart(std::string_view contentType)
{
    // Looks only at direct children and returns the first match, ignoring case; null when none
    // matches.
    for (CSMTPBodyPart& child : m_children)
        if (util::EqualsNoCase(child.m_sContentType, contentType))
            return &child;
    return nullptr;
}

std::string CSMTPBodyPart::TransferEncodingLine() const
{
    if (m_bBase64)
        return "Content-Transfer-Encoding: base64\r\n";
    if (m_bQuotedPrintable)
        return "Content-Transfer-Encoding: quoted-printable\r\n";
    return {};
}

std::string CSMTPBodyPart::GetHeader(std::string_view parentBoundary) const
{
    // The boundary parameter is written only when children follow.
    const std::string ownBoundary = m_children.empty() ? "" : "; Boundary=\"" + m_sBoundary + "\"";
    std::string header;
    if (IsAttachment()) {
        // Attachments are always declared base64, whatever the text flags say, to match GetBody.
        header = "\r\n\r\n--" + std::string(parentBoundary) + "\r\nContent-Type: " + m_sContentType + "; name=\"" +
                 m_sTitle + "\"" + ownBoundary + "\r\nContent-Transfer-Encoding: base64\r\n" +
                 "Content-Disposition: attachment; filename=\"" + m_sTitle + "\"\r\n";
    } else {
        header = "\r\n--" + std::string(parentBoundary) + "\r\nContent-Type: " + m_sContentType +
                 "; charset=" + m_sCharset + ownBoundary + "\r\n" + TransferEncodingLine();
    }
    if (!m_sContentBase.empty())
        header += "Content-Base: " + m_sContentBase + "\r\n";
    if (!m_sContentID.empty())
        header += "Content-ID: " + m_sContentID + "\r\n";
    if (!m_sContentLocation.empty())
        header += "Content-Location: " + m_sContentLocation + "\r\n";
    return header + "\r\n";
}

std::string CSMTPBodyPart::ReadAttachment() const
{
    const platform::UniqueFd file(open(m_sFilename.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0)
        ThrowSMTPException(kSMTPFacilitySystem, errno, m_sFilename);
    // Larger files are refused before any byte is read.
    if (static_cast<std::uint64_t>(status.st_size) > kMaxAttachmentSize)
        ThrowSMTPException(kSMTPFacilityString, IDS_SMTP_ATTACHMENT_TOO_LARGE, m_sFilename);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        // A read cut short by a signal is retried, not treated as failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowSMTPException(kSMTPFacilitySystem, errno, m_sFilename);
        // Reads to end of file, so the result can differ from the size reserved above.
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string CSMTPBodyPart::GetBody() const
{
    if (IsAttachment()) {
        const std::string bytes = ReadAttachment();
        // An empty file gives an empty body, which Render then skips.
        return bytes.empty() ? std::string() : CUtility::Base64Encode(bytes, 0).bytes;
    }
    // Base64 wins when both encodings are set, matching TransferEncodingLine.
    if (m_bBase64)
        return CUtility::Base64Encode(m_sText, 0).bytes;
    if (m_bQuotedPrintable)
        return CUtility::QPEncode(m_sText).bytes;
    return m_sText;
}

void CSMTPBodyPart::Render(const Writer& write, std::string_view parentBoundary, bool isRoot) const
{
    // The root's header lines are written by the caller.
    if (!isRoot)
        write(GetHeader(parentBoundary));
    if (const std::string body = GetBody(); !body.empty())
        write(body);
    for (const CSMTPBodyPart& child : m_children)
        child.Render(write, m_sBoundary, false);
    if (!m_children.empty())
        write(GetFooter());
}
