// CSMTPBodyPart: one MIME part of a composed mail: a text, or an attached file that is read
// when the mail is sent, with its sub-parts. A copyable value that owns its children (copies
// share the boundary text). One thread.
// Rendering produces the part's bytes without SMTP transparency; the connection's data
// encoder adds that (and CR LF line ends) on the way out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CSMTPBodyPart {
public:
    using Writer = std::function<void(std::string_view)>;

    // A text/plain part in UTF-8 with a fresh boundary.
    CSMTPBodyPart();

    // Stores the text with CR LF line ends (CR LF, lone CR and lone LF alike); text/plain.
    void SetText(std::string_view text);
    // Makes the part an attachment of the file; the title is its file name. The file is
    // read only when the mail is sent.
    void SetAttachment(const std::string& path);
    int AddChildBodyPart(const CSMTPBodyPart& part);
    // First child whose content type equals `contentType` ignoring case; null when none.
    CSMTPBodyPart* FindFirstBodyPart(std::string_view contentType);

    std::string GetText() const { return m_sText; }
    std::string GetBoundary() const { return m_sBoundary; }
    bool IsAttachment() const { return !m_sFilename.empty(); }
    const std::vector<CSMTPBodyPart>& Children() const { return m_children; }

    // The MIME header of a part under a parent with `parentBoundary`, ending in the blank line.
    std::string GetHeader(std::string_view parentBoundary) const;
    // The encoded body. For an attachment the file is read to its end.
    // Throws: CSMTPException (facility 7 with errno when the file cannot be opened or read; 566
    // for a file of 4 GB or more).
    std::string GetBody() const;
    std::string GetFooter() const { return "\r\n--" + m_sBoundary + "--"; }

    // Writes this part (its header unless it is the root), its body, its children and, when it
    // has children, its footer.
    // Throws: what GetBody() and `write` throw.
    void Render(const Writer& write, std::string_view parentBoundary, bool isRoot) const;

    std::string m_sFilename;  // attached file; non-empty makes the part an attachment
    std::string m_sTitle;     // file name written as name= and filename=
    std::string m_sContentType = "text/plain";
    std::string m_sCharset = "utf-8";
    std::string m_sContentBase;
    std::string m_sContentID;
    std::string m_sContentLocation;
    std::string m_sText;  // for the root of a multipart mail: the preamble
    std::string m_sBoundary;
    bool m_bQuotedPrintable = true;
    bool m_bBase64 = false;

private:
    std::string TransferEncodingLine() const;
    std::string ReadAttachment() const;

    std::vector<CSMTPBodyPart> m_children;
};
