// CSMTPConnection: the SMTP client. One object holds one session with one server, over plain
// TCP or TLS from the first byte (no STARTTLS), on its user's thread: Connect (greeting, EHLO
// or HELO, authentication), any number of mail transactions, Disconnect (QUIT, close). A 421
// reply to any step ends the session at once (the server closes the channel after it): the
// connection is closed and m_bConnected cleared, so no QUIT follows.
// Owns its transport: socket, TLS context and session, reader. Every mail transaction runs
// through RunTransaction, for a composed mail (SendMessage) and a stored mail file alike; only
// the content and the caller's failure lines differ.
//
// What goes between DATA and the end marker always passes through one SmtpDataEncoder: lines
// that start with "." are doubled and every line end is CR LF, for composed mails and stored
// mail files alike. MAIL FROM and RCPT TO addresses holding CR, LF, NUL, "<" or ">" are refused
// before anything is sent. Credentials never reach the log or the transcript ("***"), nor do
// they in a server's reply: every reply is kept, logged, recorded and raised with the secrets
// this session sent (the password in every shape of the table of secret shapes,
// util/SecretShapes.h, each credential line as sent, the CRAM-MD5 digest) masked as "***"
// where they stand alone (util::KnownSecrets), and so is the first part of one that
// a cut-off reply ends with.
// Every wait (connect, TLS handshake, each reply, each send) is limited by m_dwTimeout, and
// every reply as a whole (the greeting too) by its deadline (net/CReplyReader.h); the reply to
// the end of data is waited for as RFC 5321 4.5.3.2.6 asks (each wait, and the reply as a
// whole at least, the reader's long-reply floor of 10 minutes). A session given an end
// (m_sessionEnd: the console's test mail and support report, which hold the admin while they
// run) has no wait run past it, and its end of data waits as any reply does; a reply missing
// there leaves EndOfDataUnanswered(): the server may have taken the mail. A reply that does not come in
// time (no greeting or reply within the wait, a reply too slow) or is cut off at a bound of the
// reader breaks the session at once: what the server may still send could not be told from an
// answer to a next command, so nothing more is sent on it (a send throws, facility 7), and the
// connection is closed there and then, without QUIT, which would only cost another wait: the
// server sees the end of the session before the caller reports the failure or opens another
// one. A send the server did not take in time ends the session the same way. BreakKind() tells
// such a break apart, for callers that give up on a server whose sessions keep timing out.
// Disconnect waits for QUIT's answer unless m_bAwaitQuitReply is off (a run that met a server
// which never answers QUIT); UnansweredQuit() tells a QUIT whose answer did not come in time.
//
// Failures: Connect and the transaction steps return false after one log line to the send log
// at level 2. CSMTPException is thrown where noted: TLS set-up (551) and handshake (550) from
// Connect; socket and TLS errors (facility 7, 563, 564) and unreadable attachments from
// SendMessage; a refused QUIT (582) from Disconnect, after the connection was closed.
// Every reply a step waits for is classified once (net/ReplyClass.h); GetLastReplyClass() tells
// the caller of a FALSE whether trying again later can help, and each CSMTPException carries
// the class of its cause (BrokenConnection for socket and TLS errors of the session,
// TemporaryFailure for the TLS set-up and handshake of Connect).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mime/CSMTPAddress.h"
#include "net/MailTransport.h"
#include "net/ReplyClass.h"
#include "platform/Result.h"
#include "platform/Dns.h"
#include "smtp/CNTLMClientAuth.h"
#include "smtp/SmtpDataEncoder.h"
#include "smtp/SmtpTransaction.h"
#include "util/KnownSecrets.h"

class CLogging;
class CSMTPBodyPart;
class CSMTPMessage;

// How far the last Connect got: the step that failed when it returned false.
enum class SmtpSessionStage { Connecting, Greeting, Hello, Login, Ready };

// How the session broke, once it did: not at all; a reply that did not come within the wait;
// one that came too slowly (net/CReplyReader.h); the reply to the end of data, either way; a
// command or mail content the server did not take within the wait (it stopped reading); any
// other way (a send or read that failed, the connection closed, a reply out of the protocol or
// with too long a line).
enum class SmtpBreak { None, ReplyTimedOut, ReplyTooSlow, DataReplyTimedOut, SendTimedOut, Other };

class CSMTPConnection : public kvEmailFramework::CNTLMClientAuth {
public:
    // The EHLO/HELO name is "<computer>.<domain>", or the computer name alone without a domain;
    // an empty computer name means the host name of this machine.
    explicit CSMTPConnection(const CLogging& log, std::string computerName = {}, std::string dnsDomain = {});
    CSMTPConnection(const CSMTPConnection&) = delete;
    CSMTPConnection& operator=(const CSMTPConnection&) = delete;
    // Sends QUIT when still connected (a failure of it is dropped) and closes.
    ~CSMTPConnection() override;

    // `authMethod`: an SmtpAuthMethod value. True when the session is ready for a mail.
    // Throws: CSMTPException 551 (TLS set-up) or 550 (TLS handshake, certificate refused).
    bool Connect(const std::string& host, int authMethod, const std::string& user, const std::string& password,
                 int port, bool useSSL);
    // Sends QUIT unless the session broke at a reply (see above), waits for its answer when
    // m_bAwaitQuitReply is on, then closes.
    // Throws: CSMTPException after closing, when QUIT was not answered with 221 (582; its text
    // the reply, else why none came) or failed.
    void Disconnect();

    // The whole transaction for a composed mail; true when the server took it (250).
    // Throws: CSMTPException (socket or TLS errors, attachments that cannot be read).
    bool SendMessage(const CSMTPMessage& message);

    // One mail transaction over the open session: MAIL FROM, one RCPT TO per recipient (a
    // refused one does not stop it, a 421 does), DATA, the content, the end marker. `sendContent` sends the
    // mail's bytes as data (SendData with `isData`) and returns false when it could not, after
    // reporting why itself. Every other failure goes to `report`. True when the server took the
    // mail (250 after the end marker).
    // Throws: CSMTPException of the sends `report` lets go on, of RCPT sends, of reading a
    // reply (TLS), and whatever `sendContent` throws.
    bool RunTransaction(const SmtpEnvelope& envelope, const std::function<bool()>& sendContent,
                        SmtpTransactionReport& report);

    // Sends every byte or throws. With `isData` the bytes are mail content and pass through the
    // data encoder (dot-stuffing, CR LF); without it they are a command, logged with its text
    // unless `logged` replaces it (credentials: "***"). Returns the number of bytes given.
    // Throws: CSMTPException (facility 7 with the socket error, 564 for TLS).
    int SendData(std::string_view bytes, bool isData = false, std::string_view logged = {});
    // Ends the mail content: a CR LF when the last line has none, then ".\r\n"; the reply to
    // it is a long one (see above).
    // Throws: as SendData.
    void SendEndOfData();

    // Reads one whole reply. False on time-out, a closed connection or a reply that cannot be
    // parsed (then the last reply code is 0); a time-out breaks the session (see above). A 421
    // reply closes the session (see above).
    // Throws: CSMTPException 563 (TLS read).
    virtual bool ReadResponse(std::string& reply);
    // Read a reply and classify it for a step that waits for the code(s) given; true when it
    // is Accepted. The class stays in GetLastReplyClass().
    virtual bool CheckResponse(int expectedCode);
    virtual bool CheckResponseOneOf(int code1, int code2);
    // "MAIL FROM:<sender>\r\n"; empty (and logged) for an address that is refused.
    virtual std::string BuildMailFromCommand(const std::string& sender);
    // True when the server answered 250 or 251.
    virtual bool SendRCPTForRecipient(const CSMTPAddress& recipient);
    virtual bool OnSendProgress(long long sent, long long total);
    virtual bool ConnectESMTP(const std::string& heloName, const std::string& user, const std::string& password,
                              int authMethod);
    virtual bool ConnectSMTP(const std::string& heloName);
    // From the upper-cased AUTH list: NTLM, CRAM-MD5, LOGIN, PLAIN in this order; 0 for none.
    virtual int ChooseAuthMethod(std::string_view authList);
    virtual bool CramLogin(const std::string& user, const std::string& password);
    virtual bool AuthLogin(const std::string& user, const std::string& password);
    virtual bool AuthPlain(const std::string& user, const std::string& password);
    virtual bool SendBodyPart(const CSMTPBodyPart& part, std::string_view parentBoundary, bool isRoot);

    // The mail exchangers of `domain`, most preferred first. False when the question failed.
    bool LookupMX(const std::string& domain, std::vector<std::string>& hosts, std::vector<unsigned short>& preferences);

    // The host name this connection found for an empty computer name (gethostname), for the
    // application to keep as its computer name; empty when a name was given.
    const std::string& FoundComputerName() const { return m_foundComputerName; }

    // The last reply a step read; Disconnect leaves it (and its code) alone.
    std::string GetLastCommandResponse() const { return m_sLastCommandResponse; }
    int GetLastReplyCode() const { return m_nLastReplyCode; }
    // The class of the last reply a step checked, never Accepted after Connect or SendMessage
    // returned false (a failure without a reply to judge is permanent, one of the connect
    // itself temporary). Disconnect leaves it alone: QUIT's outcome is its exception.
    kvEmailFramework::ReplyClass GetLastReplyClass() const { return m_lastReplyClass; }
    // The last reply as the failure it stands for: its class, code and text in one value, for
    // a step that did not get the answer it waited for.
    platform::Failure LastReplyFailure() const
    {
        return platform::ReplyFailure(m_lastReplyClass, m_nLastReplyCode, m_sLastCommandResponse);
    }
    // The step the last mail transaction was in when it ended: where it failed, when it did (a
    // refusal, a send or read that threw); MailFrom also for a mail refused before it began.
    SmtpStep LastTransactionStep() const { return m_transactionStep; }
    // The last commands and replies of this session, credentials masked.
    const std::vector<std::string>& Transcript() const { return m_transcript; }
    // Whether the server of the last Connect sent its 220 greeting: a Connect that failed
    // after it met a server that took the connection and then refused or ended the session.
    // Disconnect leaves it alone.
    bool Greeted() const { return m_bGreeted; }
    // The step the last Connect reached; the one that failed when Connect returned false.
    SmtpSessionStage Stage() const { return m_stage; }
    // Why the session broke, once it did (the first cause: a send or read that failed, no reply
    // within the time-out, the connection closed, a reply out of the protocol with its lines
    // joined by blanks), and how; empty
    // and None while it holds. Connect starts a session without one; Disconnect leaves both
    // alone (QUIT's outcome is its exception).
    const std::string& BreakReason() const { return m_breakReason; }
    SmtpBreak BreakKind() const { return m_breakKind; }
    // Why the QUIT of the last Disconnect got no answer in time ("no reply within 5 s", or a
    // reply still trickling in when its deadline passed: "reply too slow: ..."); empty when it
    // was answered (221 or not), the connection closed or failed, or no QUIT was waited for.
    const std::string& UnansweredQuit() const { return m_quitUnanswered; }
    // The end of data of the last transaction went out and the session broke before its reply
    // came (no reply in time, too slow, the connection closed or failed): the server may have
    // taken the mail. BreakReason() says how. Connect clears it.
    bool EndOfDataUnanswered() const { return m_bEndOfDataUnanswered; }
    void LogSMTP(const std::string& text, int level) const;

    std::chrono::milliseconds m_dwTimeout{60000};
    // When set, the latest moment any wait of the sessions Connect opens from now on may last
    // to (see above); none: each wait is bounded by m_dwTimeout alone.
    std::optional<std::chrono::steady_clock::time_point> m_sessionEnd;
    // Whether Disconnect waits for the answer to QUIT; off, it sends QUIT and closes at once.
    bool m_bAwaitQuitReply = true;
    // SHA-256 fingerprint of the server certificate to accept instead of the trust store;
    // empty: the certificate must be trusted and match the host name.
    std::string m_strPinnedFingerprint;
    // Whether a session without authentication greets with EHLO as well, to learn the server's
    // extensions (AnnouncedSizeLimit); a server that refuses EHLO is greeted with HELO then.
    // Off: such a session greets with HELO.
    bool m_bExtendedHello = false;
    // The largest mail the server of this session takes, as its EHLO reply announced it (SIZE,
    // RFC 1870); none when it announced no limit or the session greeted with HELO.
    std::optional<std::uint64_t> AnnouncedSizeLimit() const { return m_announcedSizeLimit; }
    // Where LookupMX asks (tests point it at a local responder).
    std::optional<platform::NameServer> m_dnsServer;
    bool m_bConnected = false;

protected:
    std::int32_t SendNegotiateToken(std::string_view token) override;
    std::int32_t ReceiveChallengeToken(std::string& challenge) override;
    std::int32_t SendAuthenticateToken(std::string_view token) override;

private:
    void OpenTransport(const std::string& host, int port, bool useSSL);
    // The greeting name from the computer name (this machine's host name when it is empty)
    // and the DNS domain.
    void SetHeloHostName();
    // Ends an AUTH exchange the server still waits in (its last reply 334) with "*" (RFC 4954),
    // so the session can end with QUIT instead of QUIT being taken for a credential.
    void CancelAuthExchange();
    void CloseConnection() noexcept;
    // Reads a reply and classifies it; `received`, when given, gets the reply as it came
    // (secrets unmasked: for the exchange only, never to be shown).
    bool ExpectReply(std::initializer_list<int> expected, std::string* received = nullptr);
    // Sends bytes already encoded as they go on the wire.
    // Throws: CSMTPException (facility 7 with the socket error, 564 for TLS).
    void Transmit(std::string_view bytes);
    void Record(std::string line);
    // Keeps `reason` as BreakReason() (and `kind` as BreakKind()) unless the session broke before.
    void Broke(std::string reason, SmtpBreak kind = SmtpBreak::Other);
    // Broke(reason, kind), then the exception of a broken session with `code` of `facility`.
    // Throws: CSMTPException (ReplyClass::BrokenConnection), always.
    [[noreturn]] void BreakAndThrow(int facility, int code, const std::string& reason,
                                    SmtpBreak kind = SmtpBreak::Other);
    // A reply that could not be read whole: keeps `response` (what came of it) as the last
    // response, `note` in the transcript and `reason` as the break. Returns false, the answer
    // of ReadResponse then.
    bool ReplyBroke(std::string response, std::string note, std::string reason, SmtpBreak kind = SmtpBreak::Other);
    // A reply that did not come in time (`kind`: ReplyTimedOut or ReplyTooSlow): the session
    // is out of step (see m_bOutOfStep).
    bool ReplyTimedOut(std::string response, std::string reason, SmtpBreak kind);
    // The session is out of step (see m_bOutOfStep): it ends here, the connection closed
    // without QUIT.
    void EndOutOfStep() noexcept;
    // "no greeting within 60 s", "no reply to the end of data within 600 s": what did not come
    // within the wait.
    std::string NothingWithin(std::chrono::milliseconds wait) const;
    // m_dwTimeout, or what is left of the session when that is less (never below zero).
    std::chrono::milliseconds WaitNow() const;
    bool Authenticate(int method, const std::string& user, const std::string& password);
    bool RunAuthExchange(int method, const std::string& user, const std::string& password);
    int AuthMethodFromEhloReply();
    // Sends a credential line (never logged, masked in every later reply) and wipes it; a
    // failed send logs `failureLine`.
    // Throws: as SendData.
    void SendSecretLine(std::string& line, const std::string& failureLine);
    // `reply` as it may leave the process: the secrets this session sent masked.
    std::string Masked(std::string_view reply) const { return m_sentSecrets.Mask(reply); }
    // Runs one send of a protocol step; when it fails, logs the step's own failure line
    // (`failureLine`, with the system error code when `withCode`; none when empty) before the
    // exception goes on.
    // Throws: as SendData.
    void SendStep(const std::string& failureLine, bool withCode, const std::function<void()>& send);
    // Reads the 334 reply of an exchange and decodes its Base64 text into `challenge`; false
    // (nothing decoded) for any other reply.
    bool ReadChallenge(std::string& challenge);
    // After the transport is open: greeting, EHLO or HELO, authentication; QUIT when refused.
    bool StartSession(const std::string& host, int authMethod, const std::string& user, const std::string& password);
    bool SendComposed(const CSMTPMessage& message);
    // RCPT TO for each recipient; true when the server accepted at least one.
    bool SendRecipients(const std::vector<CSMTPAddress>& recipients, SmtpTransactionReport& report);

    const CLogging* m_log;
    kvEmailFramework::MailTransport m_transport;
    kvEmailFramework::SmtpDataEncoder m_dataEncoder;
    std::string m_sLastCommandResponse;
    std::string m_sHeloHostname;
    std::string m_computerName;
    std::string m_dnsDomain;
    std::string m_foundComputerName;
    int m_nLastReplyCode = 0;
    kvEmailFramework::ReplyClass m_lastReplyClass = kvEmailFramework::ReplyClass::BrokenConnection;
    std::vector<std::string> m_transcript;
    std::string m_breakReason;
    std::string m_quitUnanswered;
    bool m_bGreeted = false;
    SmtpStep m_transactionStep = SmtpStep::MailFrom;
    // What this session sent that a reply must not show; forgotten (wiped) when it closes.
    util::KnownSecrets m_sentSecrets;
    SmtpSessionStage m_stage = SmtpSessionStage::Connecting;
    std::optional<std::uint64_t> m_announcedSizeLimit;
    SmtpBreak m_breakKind = SmtpBreak::None;
    // A reply did not come in time or was cut off at a bound of the reader (too slow, too long
    // a line), or a send was not taken in time: what follows on the connection may be the rest
    // of it, not an answer to a next command. Nothing more is sent; the connection is closed.
    bool m_bOutOfStep = false;
    // The end of data went out and its reply is awaited.
    bool m_bAwaitingDataReply = false;
    bool m_bEndOfDataUnanswered = false;
};
