// CSmtpClient: the delivery client of stored mail files. It holds one SMTP connection and the
// current account (not owned; the caller sets m_pAccount before Connect). Connect opens a
// session with the account's SMTP server through SmtpSubmission; PrepareMail makes one spooled
// mail's envelope (attachment security extraction, parse, sender and recipients, routing) and
// Submit sends it through the connection's mail transaction (MAIL FROM, RCPT TO per recipient,
// DATA) with the file's bytes streamed through the connection's data encoder (CR LF line ends,
// dot-stuffing), so no line of a mail can end DATA early.
//
// Results: Submit gives 1 delivered (the server answered the end of data with 250), 0 not; a
// failure of either step is reported once, after one log
// line, a transfer-log line and a warning mail as the failure asks; LastFailureClass() then
// tells whether a later attempt can help. A connection cut while DATA, the content or the
// end marker is sent is such a failure (BrokenConnection); socket and TLS errors of the other
// steps leave as the CSMTPException the connection throws. The spooled file itself is never
// renamed or changed here: with attachments extracted, the path becomes that of the secured
// copy (a complete file beside the mail, named by the spool), and the caller decides what
// becomes of both once the outcome is known. Main thread; one mail at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/CAccounts.h"
#include "engine/EngineContext.h"
#include "mime/CMessage.h"
#include "mime/CSMTPAddress.h"
#include "net/ReplyClass.h"
#include "smtp/SmtpSubmission.h"

class CSmtpClient {
public:
    explicit CSmtpClient(EngineContext& context);
    CSmtpClient(const CSmtpClient&) = delete;
    CSmtpClient& operator=(const CSmtpClient&) = delete;
    virtual ~CSmtpClient();

    // 1 connected, 0 not; a failure is logged and sent as a warning mail here, and
    // LastConnectFailure() names the server and the cause in one line.
    int Connect();
    const std::string& LastConnectFailure() const { return m_connectFailure; }
    // What the transaction of one mail needs, made by PrepareMail.
    struct Envelope : SmtpEnvelope {
        long long mailSize = 0;
    };
    // Loads the spooled mail at `path` and makes its envelope: attachment pass, parse, sender,
    // recipients, routing rules. Empty after the failure was reported (log line, transfer log,
    // warning mail). `path` in/out: replaced by the secured copy's path when attachments were
    // extracted.
    std::optional<Envelope> PrepareMail(std::string& path);
    // The SMTP transaction of the prepared mail over the open session: 1 delivered, 0 not, after
    // the failure was reported; recipients the server refused are told in a warning mail.
    // Throws: CSMTPException (socket and TLS errors before DATA, TLS errors reading a reply).
    int Submit(const std::string& path, const Envelope& envelope);
    // After an empty PrepareMail or a 0 from Submit: TemporaryFailure or BrokenConnection when trying
    // again later can help, PermanentFailure when it gives the same answer.
    kvEmailFramework::ReplyClass LastFailureClass() const { return m_failureClass; }
    // Ends the session with QUIT. A refused or failed QUIT is logged and dropped: the server's
    // answer to the mail was given before it.
    void DisconnectQuietly();

    CSMTPConnection& Connection() { return m_connection; }

    CAccounts* m_pAccount = nullptr;

private:
    // How a failure is reported: the log line, the transfer-log line (server and location) and
    // whether the warning mail goes out.
    struct FailureReport {
        using Target = std::optional<std::pair<std::string, std::string>>;
        FailureReport(std::string text_, int level_, Target transferLog_,
                      kvEmailFramework::ReplyClass failureClass_ = kvEmailFramework::ReplyClass::PermanentFailure,
                      std::string warningText_ = {})
            : text(std::move(text_)), level(level_), transferLog(std::move(transferLog_)),
              failureClass(failureClass_), warningText(std::move(warningText_))
        {
        }
        std::string text;  // empty: no log line
        int level;
        Target transferLog;
        kvEmailFramework::ReplyClass failureClass;
        std::string warningText;  // empty: the logged text
    };

    // CSmtpClient.cpp: preparation.
    std::optional<Envelope> Prepare(std::string& path);
    std::optional<std::string> SenderOf(const kvSpamScanFramework::CMessage& message, const CSMTPConfig& server);
    std::optional<std::vector<std::string>> RecipientsOf(kvSpamScanFramework::CMessage& message,
                                                         const CSMTPConfig& server);
    int Fail(const FailureReport& report);
    void Warn(const std::string& text);
    void WriteTransferLog(const std::string& server, const std::string& location, int status) const;
    std::pair<std::string, std::string> AccountTarget() const;
    std::pair<std::string, std::string> DataFolderTarget() const;
    std::string SpoolFolder() const;
    CSMTPConfig* Server();

    // CSmtpClientExtraction.cpp: the attachment security pass and its notices.
    std::optional<std::string> ExtractAttachments(kvSpamScanFramework::CMessage& message, const std::string& path);
    void SendExtractionNotices(const std::string& sender, const std::vector<std::string>& recipients);

    // CSmtpClientTransfer.cpp: the connection's mail transaction with the file's bytes as its
    // content, and the lines of its failures.
    class TransferLines;
    int Transfer(const std::string& path, const Envelope& envelope);
    int SendBody(const std::string& path, int fd, long long fileSize);
    void WarnRefusedRecipients();

    EngineContext& m_context;
    SmtpSubmission m_submission;
    CSMTPConnection& m_connection;  // the submission's, for the transaction of a stored file
    kvEmailFramework::ReplyClass m_failureClass = kvEmailFramework::ReplyClass::PermanentFailure;
    std::string m_connectFailure;
    // Working data of one mail.
    std::string m_senderText;
    long long m_mailSize = 0;
    std::string m_extractionSubject;
    std::string m_extractionNotice;
    std::vector<std::string> m_refusedRecipients;  // "address (reply)"
};
