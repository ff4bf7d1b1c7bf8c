/*
 * Keeps a composed mail as a MIME tree under m_RootPart and turns it into header lines and a body.
 * The mail starts single-part, with its text in the root. The first attachment, or a call to
 * MakeMultipartMixed, replaces the root with a multipart/mixed root and moves the former text into
 * a text/plain child. GetHeader picks its content lines from that state and ends with
 * GetDateHeader, which asks the clock. WriteBody then writes either the raw text or the rendered
 * tree.
 */
#include "mime/CSMTPMessage.h"

#include "mime/SmtpHeaderText.h"
#include "util/Text.h"

namespace {

constexpr const char* kPreamble = "This is a multi-part message in MIME format";

}  // namespace

CSMTPMessage::CSMTPMessage(const platform::IClock& clock) : m_clock(&clock) {}

int CSMTPMessage::AddRecipient(const CSMTPAddress& address)
{
    m_To.push_back(address);
    // The index of the new recipient, so the first call returns 0.
    return static_cast<int>(m_To.size()) - 1;
}

void CSMTPMessage::SetTextBody(std::string_view text)
{
    // In a single-part mail the root itself holds the text.
    if (!m_bMultipart) {
        m_RootPart.SetText(text);
        return;
    }
    // Reusing the first text/plain child means a second call replaces the text instead of adding
    // another part.
    if (CSMTPBodyPart* textPart = m_RootPart.FindFirstBodyPart("text/plain")) {
        textPart->SetText(text);
        return;
    }
    // A multipart root's own text is the preamble. The new text part takes the root's charset.
    m_RootPart.m_sText = kPreamble;
    CSMTPBodyPart part;
    part.m_sCharset = m_RootPart.m_sCharset;
    part.SetText(text);
    m_RootPart.AddChildBodyPart(part);
}

void CSMTPMessage::MakeMultipartMixed()
{
    if (m_bMultipart)
        return;
    m_bMultipart = true;
    // Copied before the root is replaced, because the assignment below drops the old text and
    // children.
    const std::string formerText = m_RootPart.m_sText;
    CSMTPBodyPart root;
    root.m_sCharset = m_RootPart.m_sCharset;
    // The boundary of the former root is kept for the new multipart root.
    root.m_sBoundary = m_RootPart.m_sBoundary;
    root.m_sText = kPreamble;
    root.m_sContentType = "multipart/mixed";
    m_RootPart = root;
    // m_bMultipart is already true here, so SetTextBody adds the old text as the first text/plain
    // child.
    if (!formerText.empty())
        SetTextBody(formerText);
}

int CSMTPMessage::AddAttachments(std::string_view paths)
{
    int added = 0;
    while (!paths.empty()) {
        // No separator gives npos, and the whole rest is then taken. For example, "a.txt; ,b.pdf"
        // yields "a.txt", "" and "b.pdf"; the empty entry is skipped, so the call returns 2.
        const size_t end = paths.find_first_of(",;");
        const std::string path = util::Trim(paths.substr(0, end));
        paths.remove_prefix(end == std::string_view::npos ? paths.size() : end + 1);
        if (path.empty())
            continue;
        CSMTPBodyPart part;
        part.SetAttachment(path);
        ++added;
        // Runs before each child is added, so the first attachment makes the mail multipart; later
        // calls return at once.
        MakeMultipartMixed();
        m_RootPart.AddChildBodyPart(part);
    }
    return added;
}

std::string CSMTPMessage::AddressLine(const char* name, const std::vector<CSMTPAddress>& addresses)
{
    // The addresses are joined by "," and CR LF plus a space, which makes a folded continuation
    // line. An empty list gives "To: " CR LF.
    std::string line = std::string(name) + ": ";
    for (size_t i = 0; i < addresses.size(); ++i) {
        line += addresses[i].Format();
        if (i + 1 < addresses.size())
            line += ",\r\n ";
    }
    return line + "\r\n";
}

std::string CSMTPMessage::GetHeader() const
{
    std::string header = "From: " + m_From.Format() + "\r\n";
    header += AddressLine("To", m_To);
    if (!m_CC.empty())
        header += AddressLine("Cc", m_CC);
    header += kvEmailFramework::FormatSubjectHeader(m_sSubject, m_RootPart.m_sCharset) + "\r\n";
    if (!m_sXMailer.empty())
        header += kvEmailFramework::FoldHeaderLine("X-Mailer: " + m_sXMailer) + "\r\n";
    const CSMTPBodyPart& root = m_RootPart;
    // Single-part: Content-Type with charset and no MIME-Version line. Multipart: the boundary
    // parameter appears only when the root has children.
    if (!m_bMultipart)
        header += "Content-Type: " + root.m_sContentType + ";\r\n\tcharset=" + root.m_sCharset + "\r\n";
    else if (!root.Children().empty())
        header += "MIME-Version: 1.0\r\nContent-Type: " + root.m_sContentType + "; boundary=\"" + root.m_sBoundary +
                  "\"\r\n";
    else
        header += "MIME-Version: 1.0\r\nContent-Type: " + root.m_sContentType + "\r\n";
    return header + GetDateHeader();
}

std::string CSMTPMessage::GetDateHeader() const { return kvEmailFramework::FormatDateHeader(m_clock->Now()); }

void CSMTPMessage::WriteBody(const CSMTPBodyPart::Writer& write) const
{
    // A single-part mail carries its text as it is; a text without a transfer encoding.
    if (!m_bMultipart && m_RootPart.Children().empty()) {
        // With no children, the text goes out as stored, with no part header and no transfer
        // encoding.
        write(m_RootPart.m_sText);
        return;
    }
    // The root is rendered without its own header, because GetHeader already wrote the content
    // lines.
    m_RootPart.Render(write, {}, true);
}
