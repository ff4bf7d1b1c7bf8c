// CSmtpClient: the delivery client of stored mail files. It holds one SMTP connection and the
// current account (not owned; the caller sets m_pAccount before Connect). Connect opens a
// session with the account's SMTP server through SmtpSubmission; PrepareMail makes one spooled
// mail's envelope (attachment security extraction, parse, sender and recipients, routing) and
// Submit sends it through the connection's mail transaction (MAIL FROM, RCPT TO per recipient,
// DATA) with the file's bytes streamed through the connection's data encoder (CR LF line ends,
// dot-stuffing), so no line of a mail can end DATA early.
//
// Results: Connect, PrepareMail and Submit return what went wrong as a DeliveryFailure (the
// log line, the transfer-log line and the warning mail it asks for, and whether a later attempt
// can help) and leave reporting it to the caller; PrepareMail says MailHeld, having written
// nothing, when the attachment rule or a routing rule needs the spam-lists file and it cannot
// be read, or when the attachment pass could not finish (what it stored is gone again); a mail
// past the MIME parser's limits is a failure that gives it up at once (its parts cannot all be
// judged); only the protocol lines of the transaction
// (a refused recipient among them) are logged as they happen. A connection cut while DATA, the
// content or the end marker is sent is such a failure (BrokenConnection); socket and TLS errors
// of the other steps leave as the CSMTPException the connection throws. The spooled file itself
// is never renamed or changed here: with attachments extracted, the path becomes that of the
// secured copy (a complete file beside the mail, named by the spool), and the caller decides
// what becomes of both once the outcome is known. Main thread; one mail at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <variant>

#include "config/CAccounts.h"
#include "delivery/DeliveryFailure.h"
#include "engine/EngineContext.h"
#include "mime/CAttachmentExtractor.h"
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

    // Opens a session with the account's server; empty when it is ready for a mail. A failure
    // also leaves WhyNotConnected().
    std::optional<DeliveryFailure> Connect();
    // After Connect failed: the server and the cause in one line,
    // "SMTP server '<name>' (<host>:<port>) <cause>" with the cause as SmtpSubmission words
    // it ("unreachable: ...", "no greeting within 60 s", "log-in refused: 535 ...").
    const std::string& WhyNotConnected() const { return m_whyNotConnected; }
    // After Connect: the server as the run's lines name it, "SMTP server '<name>' (<host>:<port>)".
    const std::string& ServerShown() const { return m_serverShown; }
    // After Connect failed to open a session with the server: the cause alone, as in
    // WhyNotConnected(); empty when no session was tried (no server, no host name).
    const std::string& WhyNotOpened() const { return m_whyNotOpened; }
    // After Submit met the server's 421 (sessionClosed): the server and its reply in one line,
    // "SMTP server '<name>' (<host>:<port>) closed the session: <reply>".
    const std::string& WhyClosed() const { return m_whyClosed; }
    // After a mail failed because the session broke (BrokenConnection): the server and why the
    // session broke, in one line.
    std::string SessionBreak() const;
    // What the transaction of one mail needs, made by PrepareMail.
    struct Envelope : SmtpEnvelope {
        long long mailSize = 0;
    };
    using Prepared = std::variant<Envelope, DeliveryFailure, MailHeld>;
    // Loads the spooled mail at `path` and makes its envelope: attachment pass, parse, sender,
    // recipients, routing rules; or why it cannot, or that it must wait. `path` in/out: replaced
    // by the secured copy's path when attachments were extracted.
    Prepared PrepareMail(std::string& path);
    // The SMTP transaction of the prepared mail over the open session: empty when the server took
    // it. A 421 at any step is a failure refused for now with sessionClosed: the server has
    // closed the session.
    // Throws: CSMTPException (socket and TLS errors before DATA, TLS errors reading a reply).
    std::optional<DeliveryFailure> Submit(const std::string& path, const Envelope& envelope);
    // After the caller recorded the accepted mail in the spool: its transfer-log line (status
    // 200) and the warning mail naming the recipients the server refused.
    void Delivered();
    // Ends a session still open with QUIT (none after the server's 421 closed it). A refused or
    // failed QUIT is logged and dropped: the server's answer to the mail was given before it.
    // The run's record (EngineContext::smtpStops) decides whether QUIT waits for its answer and
    // hears whether it came.
    void DisconnectQuietly();

    CSMTPConnection& Connection() { return m_connection; }

    CAccounts* m_pAccount = nullptr;

private:
    // How a failure of the current mail is reported: the log line, the transfer-log line
    // (server and location) and the warning mail's text.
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
    Prepared Prepare(std::string& path);
    std::variant<std::string, DeliveryFailure> SenderOf(const kvSpamScanFramework::CMessage& message,
                                                        const CSMTPConfig& server);
    std::variant<std::vector<std::string>, DeliveryFailure> RecipientsOf(kvSpamScanFramework::CMessage& message,
                                                                         const CSMTPConfig& server);
    // The failure of the current mail as `report` describes it; the warning mail only when the
    // server sends notifications to its postmaster.
    DeliveryFailure Fail(const FailureReport& report) const;
    bool NotifiesPostmaster() const;
    void Warn(const std::string& text);
    void WriteTransferLog(const std::string& server, const std::string& location, int status) const;
    // "<server> closed the session: <reply>", the reply without its line break.
    std::string ClosedLine(const std::string& reply) const;
    std::pair<std::string, std::string> AccountTarget() const;
    std::pair<std::string, std::string> DataFolderTarget() const;
    std::string SpoolFolder() const;
    CSMTPConfig* Server();
    const CSMTPConfig* Server() const;

    DeliveryFailure PastParserLimit(const std::string& path, const std::string& limit);

    // CSmtpClientExtraction.cpp: the attachment security pass and its notices. The outcome's
    // path is that of the secured copy to send, empty when the mail goes as it is.
    kvSpamScanFramework::ExtractionOutcome ExtractAttachments(kvSpamScanFramework::CMessage& message,
                                                              const std::string& path);
    void SendExtractionNotices(const std::string& sender, const std::vector<std::string>& recipients);

    // CSmtpClientTransfer.cpp: the connection's mail transaction with the file's bytes as its
    // content, and the lines of its failures.
    class TransferLines;
    std::optional<DeliveryFailure> Transfer(const std::string& path, const Envelope& envelope);
    std::optional<DeliveryFailure> SendBody(const std::string& path, int fd, long long fileSize);
    void WarnRefusedRecipients();

    EngineContext& m_context;
    SmtpSubmission m_submission;
    CSMTPConnection& m_connection;  // the submission's, for the transaction of a stored file
    std::string m_whyNotConnected;
    std::string m_whyNotOpened;
    std::string m_whyClosed;
    std::string m_serverShown;  // "SMTP server '<name>' (<host>:<port>)" of the last Connect
    int m_sessionServer = -1;   // the entry of the last Connect, in the configuration's server list
    // Working data of one mail.
    std::string m_senderText;
    long long m_mailSize = 0;
    std::string m_extractionSubject;
    std::string m_extractionNotice;
    std::vector<std::string> m_refusedRecipients;  // "address (reply)"
};
