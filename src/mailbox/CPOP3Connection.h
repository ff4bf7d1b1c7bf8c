// CPOP3Connection: the mailbox client. One object holds one session with a POP3 or an IMAP4
// server, over plain TCP or TLS from the first byte, for one user on that user's thread
// (receive run, console). It owns its transport: socket, TLS context and session, reader.
//
// What it hands its caller is each mail exactly as the mailbox holds it: POP3 RETR/TOP data
// is dot-unstuffed and ends at the terminating line; IMAP data is exactly the literal's bytes.
// It never deletes on its own: POP3 DELE and IMAP "\Deleted" (by UID) are sent only when the
// caller asks, and take effect at the closing commands of Disconnect.
//
// Failures: Connect, Disconnect and the POP3 commands throw CPOP3Exception, which carries the
// class of its cause (net/ReplyClass.h): the server's answer as classified, BrokenConnection
// when the connection failed or no whole answer came, TemporaryFailure for connect and TLS
// set-up trouble. GetLastReplyClass() gives the same for the last answer; a mail number
// outside the lists throws std::invalid_argument. The IMAP listing, fetch and delete return a
// Result instead (with one log line) for a refusal or a time-out: its failure carries the
// same class, the result code the POP3 command of the same step raises and the last
// response (after a time-out: that no answer came in time); like the POP3 commands they
// throw CPOP3Exception when the connection closes or fails. TryConnect is Connect with its
// failure as such a value. A failed Connect always leaves both connected flags cleared, the
// connection closed and GetLastErrorText() non-empty. Every wait is limited by m_dwTimeout,
// and every reply as a whole by its deadline (net/CReplyReader.h): one past it is a broken
// connection whose last response names the fault ("reply too slow: ...").
// Commands are logged at level 3 ("send: %s") with passwords and APOP digests as "***". A
// server's reply is kept, logged, recorded and raised with every secret this session sent
// (the password in every shape of the table of secret shapes, util/SecretShapes.h, and the
// APOP digest) masked as "***" where it stands alone (util::KnownSecrets), so a server that
// quotes them back shows them nowhere, not even the first part of one where the server cut its
// reply off.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/CReplyReader.h"
#include "net/MailTransport.h"
#include "net/ReplyClass.h"
#include "platform/Clock.h"
#include "platform/Result.h"
#include "util/KnownSecrets.h"

class CLogging;
struct IMAPResponse;

// A fetched mail or header, byte for byte.
using CPOP3Buffer = std::string;
// Receives a mail's bytes piece by piece as they arrive (to write them to disk at once). May
// throw: the fetch then ends with that exception unchanged, the session is out of step and
// Disconnect sends no closing command, so nothing is deleted.
using MailChunkSink = std::function<void(std::string_view bytes)>;

enum MailboxProtocol { MailboxProtocolPOP3 = 0, MailboxProtocolIMAP = 1 };

class CPOP3Connection {
public:
    explicit CPOP3Connection(const CLogging& log);
    CPOP3Connection(const CPOP3Connection&) = delete;
    CPOP3Connection& operator=(const CPOP3Connection&) = delete;
    virtual ~CPOP3Connection();

    // Connects, logs in (POP3 USER/PASS or APOP; IMAP LOGIN and SELECT INBOX).
    // Throws: CPOP3Exception (the bare socket error code for connect failures).
    void Connect(const std::string& host, int port, const std::string& user, const std::string& password, bool useSSL,
                 bool apop, int protocol);
    // Connect without the exception: its failure carries the last error text and the class and
    // result code of the CPOP3Exception Connect raised; where the server sent no greeting
    // within the time-out, the text (which ends with the empty reply) says so. Other
    // exceptions pass unchanged.
    [[nodiscard]] platform::Result<void> TryConnect(const std::string& host, int port, const std::string& user,
                                                    const std::string& password, bool useSSL, bool apop,
                                                    int protocol);
    // Sends the closing commands when asked (POP3 QUIT; IMAP EXPUNGE, or UID EXPUNGE of the
    // mails this session flagged when the server offers UIDPLUS, then LOGOUT), then always
    // closes, clears the flags and lists.
    // Throws: CPOP3Exception 405 when QUIT or EXPUNGE was refused (deletions did not happen),
    // after the clean-up.
    void Disconnect(int protocol, bool sendClosingCommands);
    // Sends the closing commands without reading replies and closes. Never throws.
    void FastDisconnect() noexcept;

    // --- POP3; each throws CPOP3Exception ---
    void Stat(int& count, std::uint64_t& size);
    void List();
    void ListUIDs();
    std::uint64_t GetMessageSize(int n);
    std::string GetMessageUID(int n);
    // RETR: the dot-unstuffed mail handed to `sink` as it arrives, lines of any length. A mail
    // larger than MailCeiling of its listed size, or slower than its reply's deadline allows
    // (net/CReplyReader.h: a mail's reply, whatever size the server listed), fails with 397
    // (IDS_POP3_RETR_RECEIVE_FAILED).
    void Retrieve(int n, const MailChunkSink& sink);
    void Retrieve(int n, CPOP3Buffer& buffer);
    // TOP n 0: the header, failing as RETR does; its reply has the deadline of any reply (it is
    // a small part of the mail).
    void RetrieveHeader(int n, CPOP3Buffer& buffer);
    void Delete(int n);

    // --- IMAP (INBOX); mail n is entry n-1 of the UID list ---
    // A failure's result code is that of LIST (396 no whole answer, 402 refused).
    platform::Result<void> ListIMAP(int& found);
    std::uint64_t GetMessageSizeIMAP(int n);
    // The literal of UID FETCH (RFC822) handed to `sink` as it arrives; a failure (nothing or
    // part handed on) like the buffer version, also for a literal larger than its ceiling (see
    // m_maxMailBytes) or slower than its reply's deadline (a mail's reply, whatever count the
    // literal announced). A failure's result code is that of RETR (397 no whole answer, 406
    // refused).
    platform::Result<void> RetrieveIMAP(int n, const MailChunkSink& sink);
    platform::Result<void> RetrieveIMAP(int n, CPOP3Buffer& buffer);
    platform::Result<void> RetrieveHeaderIMAP(int n, CPOP3Buffer& buffer);
    // Flags the mail with UID STORE ... +FLAGS.SILENT (\Deleted); a failure (401) when refused.
    platform::Result<void> DeleteIMAP(int n);
    std::string NextIMAPTag();

    std::string GetLastResponse() const { return m_strLastResponse; }
    std::string GetLastErrorText() const { return m_strLastError; }
    // The class of the last answer read, BrokenConnection when it did not arrive whole; never
    // Accepted after an IMAP listing or fetch returned false.
    kvEmailFramework::ReplyClass GetLastReplyClass() const { return m_lastReplyClass; }
    // False once the session cannot carry another command: closed, or a reply was not read to
    // its end (a time-out, a broken connection, an answer that could not be framed). Such a
    // session's deletions do not take effect: Disconnect sends no closing command.
    bool IsInStep() const;
    // Why the session went out of step at a bound rather than at silence or a close: a reply
    // too slow or with too long a line (net/CReplyReader.h), a mail past its ceiling; empty
    // otherwise. The error of a POP3 command names only the command ("Failed to receive RETR
    // response"). Connect clears it.
    const std::string& BreakReason() const { return m_strBreakReason; }
    // The last commands and replies of this session, passwords masked.
    const std::vector<std::string>& Transcript() const { return m_transcript; }

    std::chrono::milliseconds m_dwTimeout{60000};
    // SHA-256 fingerprint of the server certificate to accept instead of the trust store;
    // empty: the certificate must be trusted and match the host name.
    std::string m_strPinnedFingerprint;
    // The receive size limit in KB: the size assumed for an IMAP mail the server gives none for.
    int m_nMailSizeKBCopy = 0;
    // A fetched mail may be as large as this, or as twice its listed size and some slack when
    // that is more (MailCeiling); a larger IMAP literal fails the fetch unread, a POP3 mail that
    // runs past it is cut. 2 GiB: past the message size limit of any mail server, and what a
    // 32-bit size field can still state. The listed size itself bounds nothing: a server may
    // list a mail smaller than it is.
    std::uint64_t m_maxMailBytes = std::uint64_t{2} << 30;

    bool m_bPOP3Connected = false;
    bool m_bIMAPConnected = false;
    int m_nMessageCount = 0;
    bool m_bListDone = false;
    bool m_bStatDone = false;
    bool m_bUIDLDone = false;
    std::vector<std::uint64_t> m_sizes;
    std::vector<std::string> m_uids;
    // IMAP: when each mail of the UID list reached the mailbox (its INTERNALDATE); empty where
    // the server named none. POP3 tells no such date.
    std::vector<std::optional<platform::TimePoint>> m_arrivals;
    // IMAP: the UIDVALIDITY of the selected mailbox as the server stated it; empty when it
    // named none. A new value means the UIDs of earlier sessions name other mails now.
    std::string m_strUidValidity;

private:
    // A closing command that did not do its work, kept for the exception Disconnect throws.
    struct Refusal {
        std::int32_t resultCode = 0;
        std::string response;
        kvEmailFramework::ReplyClass replyClass = kvEmailFramework::ReplyClass::PermanentFailure;
    };

    // transport
    void OpenTransport(const std::string& host, int port);
    void CloseConnection() noexcept;
    // Sends a command; `logged` is the form for the log (secrets replaced by "***").
    void SendData(const std::string& command, const std::string& logged);
    void SendData(const std::string& command) { SendData(command, command); }
    // Reads one line; false on time-out (last response: what arrived). Throws 400 on close.
    bool ReadLine(std::string& line);
    // Reads an IMAP literal; false on time-out or at its deadline (last response: the fault).
    bool ReadExact(std::size_t count, const kvEmailFramework::PieceSink& sink);
    // Reads one line of mail data, of any length, to `sink`; false as ReadExact.
    bool ReadLineInPieces(const kvEmailFramework::PieceSink& sink);
    kvEmailFramework::ReadStatus GuardedRead(const std::function<kvEmailFramework::ReadStatus()>& read);
    bool ReadFailed(kvEmailFramework::ReadStatus status);
    // Keeps `reply` as the last response, logs and records it, secrets masked.
    void NoteResponse(const std::string& reply);
    // Notes a secret about to be sent: every reply of this session shows it as "***".
    void NoteSentSecret(std::string_view secret) { m_sentSecrets.Add(secret); }
    // Notes the password about to be sent for `user`: every reply of this session shows it,
    // in every shape of the table of secret shapes, as "***".
    void NoteSentPassword(std::string_view password, std::string_view user)
    {
        m_sentSecrets.AddInEveryShape(password, user);
    }
    // `reply` as it may leave the process: the secrets this session sent masked.
    std::string Masked(std::string_view reply) const { return m_sentSecrets.Mask(reply); }
    void Record(const std::string& line);
    // Writes `text` at level 1 to the receive log, CR and LF inside it made visible.
    void LogPOP3(const std::string& text) const;
    [[noreturn]] void Raise(int id, const std::string& response, kvEmailFramework::ReplyClass replyClass) const;
    // Raises `id` with the last response and the class of the last answer.
    [[noreturn]] void RaiseForLastReply(int id) const;
    [[noreturn]] void RaiseBroken(int errorCode, const std::string& response = {}) const;
    // The session cannot go on: a bound was reached with `fault` (the last response and the
    // break reason from now on).
    void BreakAtBound(const std::string& fault);
    // Ends a failed Connect: `text` becomes the last error text, `response` that of the error.
    [[noreturn]] void FailConnect(std::int32_t resultCode, const std::string& text, const std::string& response,
                                  int protocol, kvEmailFramework::ReplyClass replyClass);
    void ResetSession();
    // After a failed read of the greeting: notes whether the server sent nothing within the
    // time-out.
    void NoteMissingGreeting();

    // POP3
    void LoginPOP3(const std::string& user, const std::string& password, bool apop);
    bool ReadResponse(std::string& reply);
    void SimpleCommand(const std::string& command, const std::string& logged, int refusedId);
    // Reads a multi-line reply's data to `sink` up to the end marker; more than `ceiling`
    // bytes raise `receiveFailedId`, the fault naming the data as `what` ("mail").
    void ReadMultiline(const MailChunkSink& sink, std::uint64_t ceiling, std::string_view what, int receiveFailedId);
    // What a command's reply carries, for its deadline (a mail's reply has a long grace) and
    // its ceiling.
    enum class Fetched { Nothing, Header, Mail };
    static std::uint64_t ListedCeiling(std::uint64_t listedSize);
    // The most bytes a fetched mail of `listedSize` may have (see m_maxMailBytes).
    std::uint64_t MailCeiling(std::uint64_t listedSize) const;
    // The most bytes the header of a mail of `listedSize` may have.
    std::uint64_t HeaderCeiling(std::uint64_t listedSize) const;
    std::uint64_t FetchCeiling(std::uint64_t listedSize, Fetched fetched) const;
    [[noreturn]] void RaiseTooLarge(int id, std::string_view what, std::uint64_t ceiling);
    std::string CommandWithStatus(const std::string& command, int receiveFailedId, int refusedId,
                                  Fetched fetched = Fetched::Nothing);
    std::vector<std::pair<int, std::string>> ReadListing(const std::string& command, int receiveFailedId, int refusedId);
    void RetrieveWith(const std::string& command, int n, Fetched fetched, const MailChunkSink& sink);
    void RetrieveInto(const std::string& command, int n, Fetched fetched, CPOP3Buffer& buffer);
    void CheckNumber(int n, std::size_t listSize) const;
    void EnsureStat();
    void DisconnectPOP3(bool sendClosingCommands, Refusal& refusal);

    // IMAP
    void LoginIMAP(const std::string& user, const std::string& password);
    void SendIMAPLogin(const std::string& tag, const std::string& user, const std::string& password);
    bool SendLiteral(const std::string& bytes, bool secret);
    // Reads responses up to the one tagged `tag`, handing every untagged one to `untagged`.
    // Returns the class of the tagged response, BrokenConnection when it did not come.
    // A literal goes to the sink `LiteralRoute` gives for the response text before it (an empty
    // literal stands in the response), else into the response; either way it may be no larger
    // than the ceiling (1 MiB for a literal kept in its response): past it the read fails and
    // the session is out of step.
    struct LiteralTarget {
        const MailChunkSink* sink = nullptr;
        std::uint64_t ceiling = 0;
    };
    using LiteralRoute = std::function<LiteralTarget(const std::string& textBefore)>;
    kvEmailFramework::ReplyClass ReadTagged(const std::string& tag, const std::function<void(const IMAPResponse&)>& untagged,
                                            const LiteralRoute& route = nullptr);
    bool ReadIMAPResponse(IMAPResponse& response, const LiteralRoute& route = nullptr);
    bool ReadLiteral(std::uint64_t size, const LiteralTarget& target, IMAPResponse& response);
    std::uint64_t AssumedSize() const;
    platform::Result<void> FetchLiteral(int n, const std::string& item, const MailChunkSink& sink);
    platform::Result<void> FetchLiteralInto(int n, const std::string& item, CPOP3Buffer& buffer);
    // The failure of an IMAP command that did not do its work: the last answer's class, the
    // result code of `receiveFailedId` when no whole answer came, else of `refusedId`, and the
    // last response as its text, or after a time-out that no (whole) answer came in time.
    platform::Failure ImapFailure(int receiveFailedId, int refusedId) const;
    // An IMAP mail number past the UID list: nothing was sent.
    static platform::Failure NotListed(int n);
    void DisconnectIMAP(bool sendClosingCommands, Refusal& refusal);
    // Sends CAPABILITY; the answer is noted by ReadTagged. Throws CPOP3Exception (403) when
    // the connection broke.
    void AskCapabilities();
    void NoteCapabilities(const IMAPResponse& response);
    bool HasCapability(const std::string& name) const;
    // The command that removes the mails this session flagged: with UIDPLUS (RFC 4315) "UID
    // EXPUNGE" for just those, so mails another client flagged stay; else EXPUNGE. "" when
    // UIDPLUS is there and nothing was flagged.
    std::string ExpungeCommand() const;

    const CLogging* m_log;
    kvEmailFramework::MailTransport m_transport;
    kvEmailFramework::CReplyReader& m_reader;
    bool m_bUseSSL = false;
    // A read ended before its reply did (time-out, failure): what follows on the connection
    // cannot be matched to a command any more.
    bool m_bOutOfStep = false;
    // The last read waited the whole time-out for the server (not a bound of the reader, whose
    // fault becomes the last response); and whether any of the answer to the last command
    // had arrived. The last response may then be older than the command.
    bool m_bTimedOut = false;
    bool m_bAnswerBegun = false;
    // The last Connect failed because the server sent no greeting within the time-out.
    bool m_bNoGreeting = false;
    std::string m_strLastResponse;
    std::string m_strLastError;
    std::string m_strBreakReason;
    kvEmailFramework::ReplyClass m_lastReplyClass = kvEmailFramework::ReplyClass::BrokenConnection;
    int m_nTagCounter = 0;
    // IMAP: the UIDs this session flagged \Deleted, and the server's capability names.
    std::vector<std::string> m_markedUids;
    std::vector<std::string> m_capabilities;
    // POP3 DELE commands accepted in this session.
    std::size_t m_nDeletedCount = 0;
    std::vector<std::string> m_transcript;
    // What this session sent that a reply must not show; forgotten (wiped) with the session.
    util::KnownSecrets m_sentSecrets;
};
