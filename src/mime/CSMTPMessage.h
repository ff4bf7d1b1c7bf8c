// CSMTPMessage: a mail the system writes itself (warning mails, the server test mail, RSS
// items, the support report): sender, recipients, subject, mailer name and a tree of MIME
// parts with a text and attached files. A value that owns its parts; one thread.
// CSMTPConnection::SendMessage sends it: MAIL FROM the From address, RCPT TO every To, Cc and
// Bcc address, then the header block, a blank line and the body, made transparent on the way.
// Rendering throws CSMTPException for attachments that cannot be read (see CSMTPBodyPart).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mime/CSMTPAddress.h"
#include "mime/CSMTPBodyPart.h"
#include "platform/Clock.h"

class CSMTPMessage {
public:
    explicit CSMTPMessage(const platform::IClock& clock = platform::DefaultClock());
    virtual ~CSMTPMessage() = default;
    CSMTPMessage(const CSMTPMessage&) = default;
    CSMTPMessage& operator=(const CSMTPMessage&) = delete;

    int AddRecipient(const CSMTPAddress& address);
    // Sets the plain-text body; in a multipart mail the first text/plain child gets it, or a
    // new text part is appended.
    void SetTextBody(std::string_view text);
    // Paths separated by "," or ";"; empty entries are skipped. The files are read when the
    // mail is sent. Returns the number of attachments added.
    int AddAttachments(std::string_view paths);
    void MakeMultipartMixed();
    std::string GetTextBody() const { return m_RootPart.m_sText; }

    // From, To, Cc, Subject, X-Mailer, the content lines and the Date line, each ending CR LF.
    virtual std::string GetHeader() const;
    virtual std::string GetDateHeader() const;
    // Writes the body after the blank line, part by part.
    // Throws: CSMTPException (attachments), and what `write` throws.
    void WriteBody(const CSMTPBodyPart::Writer& write) const;
    bool IsMultipart() const { return m_bMultipart; }

    std::vector<CSMTPAddress> m_To;
    std::vector<CSMTPAddress> m_CC;
    std::vector<CSMTPAddress> m_BCC;
    CSMTPAddress m_From;
    std::string m_sSubject;
    std::string m_sXMailer = "Telmora Sorvane 10";
    CSMTPBodyPart m_RootPart;

private:
    static std::string AddressLine(const char* name, const std::vector<CSMTPAddress>& addresses);

    const platform::IClock* m_clock;
    bool m_bMultipart = false;
};
