// SmtpSubmission: "submit this message" over one CSMTPConnection: open a session with a
// server, send one message through it, end the session with QUIT. A QUIT that fails after the
// server took the mail does not undo the send. Every caller (warning mails, RSS item mails, the
// support report, the server test, the delivery client) goes through here.
//
// The lines a submission writes about its outcome are the caller's: it passes a
// SubmissionWording whose hooks run at the moment of each outcome, before the session ends, so
// each caller keeps its own texts, levels, log kinds and order. The protocol lines of the send
// log stay with CSMTPConnection. The message comes from an SmtpMessageSource (a composed
// CSMTPMessage); the delivery client opens and closes its session here and sends each stored
// mail file through the connection's mail transaction in between.
//
// Throws: SmtpMessageSource::SendOver throws CSMTPException as CSMTPConnection's sends do;
// Submit hands those to SubmissionWording::Failed and throws nothing of its own; Open returns
// the connect's failure as a value; Close never throws. One user thread; one session at a time.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "config/CSMTPConfig.h"
#include "smtp/CSMTPConnection.h"

class CLogging;
class CSMTPException;
class CSMTPMessage;

// Where and how a session is opened.
struct SmtpServerAccess {
    std::string host;
    int port = 25;
    int authMethod = SmtpAuthNone;
    std::string user;
    std::string password;
    bool useSSL = false;
    // Empty: the certificate must be trusted and match the host name.
    std::string pinnedFingerprint;
    std::chrono::milliseconds timeout{60000};
    // Whether the session's QUIT waits for its answer (CSMTPConnection::m_bAwaitQuitReply).
    bool awaitQuitReply = true;
    // Whether a session without authentication greets with EHLO too, to learn the server's size
    // limit (CSMTPConnection::m_bExtendedHello).
    bool extendedHello = false;
    // When set, the session ends by then, the reply to the end of data included
    // (CSMTPConnection::m_sessionEnd).
    std::optional<std::chrono::steady_clock::time_point> sessionEnd;
};

// A server record's access: its endpoint ("host:port" in Host names the port), the credentials
// only when it logs in, its time-out in seconds and its pinned certificate.
SmtpServerAccess AccessOf(const CSMTPConfig& server);

// How the run's lines name a server record: "SMTP server '<name>' (<host>:<port>)".
std::string ServerLabel(const CSMTPConfig& server);

// Why `connection` could not open its session, in a few words for the run's lines, from the
// step its Connect reached and `failure` (the refusal, or the exception's response): the
// connection itself, TLS or a greeting that refused the session: "unreachable: <why>"; no
// greeting within the wait: "no greeting within 60 s"; a 421 after the greeting: "closed the
// session: 421 ..."; HELO or EHLO refused: "refused the session: <reply>"; the log-in refused:
// "log-in refused: 535 ..."; a session that broke after its greeting: "session broken: <why>".
std::string NotOpenedCause(const CSMTPConnection& connection, const platform::Failure& failure);

// The caller's lines for each outcome; a hook left alone writes nothing.
class SubmissionWording {
public:
    virtual ~SubmissionWording() = default;
    // The session could not be opened (no exception); the connection holds the last reply.
    virtual void NotConnected(const CSMTPConnection& /*connection*/) {}
    // The server did not take the mail; runs before QUIT.
    virtual void Refused(const CSMTPConnection& /*connection*/) {}
    // The server took the mail; runs before QUIT.
    virtual void Accepted(const CSMTPConnection& /*connection*/) {}
    // Opening or sending threw; the session is ended quietly after this hook.
    virtual void Failed(const CSMTPException& /*failure*/) {}
    // QUIT was refused or failed; `mailAccepted` tells whether the server had taken the mail.
    virtual void QuitFailed(const CSMTPException& /*failure*/, bool /*mailAccepted*/) {}
};

// The usual wording: each outcome is a prefix of the caller's followed by the server's last
// reply (or the failure's response), written at the normal level to one log kind. A mail that
// could not be sent because an exception ended the session reads as a refused one; a failed
// QUIT is told only after the mail was accepted. An empty prefix writes nothing.
struct SubmissionLines {
    int logKind = 0;
    std::string notConnected;
    std::string notSent;
    std::string quitFailedAfterAcceptance;
};

class LoggedWording : public SubmissionWording {
public:
    LoggedWording(const CLogging& log, SubmissionLines lines) : m_log(log), m_lines(std::move(lines)) {}
    void NotConnected(const CSMTPConnection& connection) override;
    void Refused(const CSMTPConnection& connection) override;
    void Failed(const CSMTPException& failure) override;
    void QuitFailed(const CSMTPException& failure, bool mailAccepted) override;

private:
    void Write(const std::string& prefix, const std::string& detail) const;

    const CLogging& m_log;
    SubmissionLines m_lines;
};

// What a submission sends: the whole mail transaction over an open session.
class SmtpMessageSource {
public:
    virtual ~SmtpMessageSource() = default;
    // True when the server took the mail.
    // Throws: CSMTPException as CSMTPConnection's sends do.
    virtual bool SendOver(CSMTPConnection& connection) const = 0;
};

// A composed message, sent with CSMTPConnection::SendMessage.
class ComposedMessage : public SmtpMessageSource {
public:
    explicit ComposedMessage(const CSMTPMessage& message) : m_message(message) {}
    bool SendOver(CSMTPConnection& connection) const override;

private:
    const CSMTPMessage& m_message;
};

enum class SubmissionResult { Accepted, NotConnected, Refused, Failed };

class SmtpSubmission {
public:
    // `computerName` and `dnsDomain` make the EHLO/HELO name (see CSMTPConnection).
    explicit SmtpSubmission(const CLogging& log, std::string computerName = {}, std::string dnsDomain = {});

    // Opens a session with `server`; Ok when it is ready for a mail. A failure carries the reply
    // class, code and text of the refusal, or of the CSMTPException the connect threw (its
    // response, else its error text), and leaves WhyNotOpened().
    platform::Result<void> Open(const SmtpServerAccess& server);
    // After the last Open or Submit could not open its session: why (NotOpenedCause);
    // empty when it opened.
    const std::string& WhyNotOpened() const { return m_whyNotOpened; }
    bool IsOpen() const { return m_connection.m_bConnected; }
    // Ends an open session with QUIT; a failure of it goes to `wording`.
    void Close(SubmissionWording& wording, bool mailAccepted);

    // Open, send `message`, Close: the whole submission, each outcome told to `wording`.
    SubmissionResult Submit(const SmtpServerAccess& server, const SmtpMessageSource& message,
                            SubmissionWording& wording);

    CSMTPConnection& Connection() { return m_connection; }

private:
    // True when the session is ready; else WhyNotOpened() says why.
    // Throws: CSMTPException as CSMTPConnection::Connect does.
    bool Connect(const SmtpServerAccess& server);
    void CloseQuietly() noexcept;

    CSMTPConnection m_connection;
    std::string m_whyNotOpened;
};
