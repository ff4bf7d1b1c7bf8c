/*
 * Runs the connection and session state that the POP3 and IMAP commands share: opening the
 * transport, logging in, reading replies, and closing. Connect resets everything, opens the
 * transport and logs in. Any failure is funnelled through FailConnect, which closes the connection
 * and rethrows. Every read goes through GuardedRead, which keeps m_bOutOfStep set until a read
 * completes. SendData refuses to send once the session is out of step, and Disconnect then skips
 * QUIT or EXPUNGE. NoteResponse and Record keep the last masked reply and a short transcript for
 * error texts and logs.
 */
#include "mailbox/CPOP3Connection.h"

#include <cerrno>

#include "logging/CLogging.h"
#include "net/CPOP3Exception.h"
#include "net/CSSLException.h"
#include "net/CWSocketException.h"

using kvEmailFramework::CSSLException;
using kvEmailFramework::CWSocketException;
using kvEmailFramework::ReadStatus;
using kvEmailFramework::ReplyClass;
using kvEmailFramework::SSLStep;

namespace {
// Capacity of the transcript that Record keeps; once 64 lines are held, each new line drops the
// oldest.
constexpr std::size_t kTranscriptLines = 64;
// Replies of this many bytes or more are left out of the verbose log, and the transcript keeps
// only their first 1024 characters.
constexpr std::size_t kLoggedReplyLimit = 1024;
const char* const kOutOfStep = "no further command after a reply that was not read to its end";
}  // namespace

CPOP3Connection::CPOP3Connection(const CLogging& log)
    : m_log(&log), m_transport(LogKindReceive, log), m_reader(m_transport.Reader())
{
}

CPOP3Connection::~CPOP3Connection()
{
    // Each protocol whose flag is still set is closed with its closing command. A refusal or
    // failure is only logged, so the destructor does not throw a CPOP3Exception.
    for (const int protocol : {MailboxProtocolPOP3, MailboxProtocolIMAP}) {
        const bool open = protocol == MailboxProtocolPOP3 ? m_bPOP3Connected : m_bIMAPConnected;
        if (!open)
            continue;
        try {
            Disconnect(protocol, true);
        } catch (const CPOP3Exception& failure) {
            LogPOP3("CPOP3Connection, disconnect at destruction failed: " + failure.GetErrorMessage());
        }
    }
    CloseConnection();
}

void CPOP3Connection::Connect(const std::string& host, int port, const std::string& user, const std::string& password,
                              bool useSSL, bool apop, int protocol)
{
    // Clears what a previous session left behind. m_strLastError and the out-of-step flag would
    // otherwise colour this attempt's outcome.
    CloseConnection();
    ResetSession();
    m_bUseSSL = useSSL;
    m_bNoGreeting = false;
    m_strLastError.clear();
    m_strLastResponse.clear();
    m_strBreakReason.clear();
    m_lastReplyClass = ReplyClass::BrokenConnection;
    try {
        OpenTransport(host, port);
        if (protocol == MailboxProtocolPOP3) {
            // The flag is set before login, so a failed login still lets FailConnect say QUIT (or
            // LOGOUT) to the server.
            m_bPOP3Connected = true;
            LoginPOP3(user, password, apop);
        } else if (protocol == MailboxProtocolIMAP) {
            m_bIMAPConnected = true;
            LoginIMAP(user, password);
        }
    } catch (const CPOP3Exception& failure) {
        // The error goes on with its own response, so its message carries its prefix once.
        FailConnect(failure.ResultCode(), failure.GetErrorMessage(), failure.Response(), protocol, failure.Class());
    } catch (const CWSocketException& failure) {
        // Resolution, connect or handshake time-out: local trouble, worth another try later.
        FailConnect(failure.ErrorCode(), failure.GetErrorText(), failure.GetErrorText(), protocol,
                    ReplyClass::TemporaryFailure);
    }
}

platform::Result<void> CPOP3Connection::TryConnect(const std::string& host, int port, const std::string& user,
                                                   const std::string& password, bool useSSL, bool apop, int protocol)
{
    try {
        Connect(host, port, user, password, useSSL, apop, protocol);
    } catch (const CPOP3Exception& failure) {
        // m_bNoGreeting survives FailConnect's ResetSession, which does not clear it. So the text
        // can still tell a silent server from one that answered badly.
        const std::string text =
            m_bNoGreeting ? m_strLastError + "(none: the server sent no greeting within the time-out)" : m_strLastError;
        return platform::ReplyFailure(failure.Class(), failure.ResultCode(), text);
    }
    return {};
}

void CPOP3Connection::FailConnect(std::int32_t resultCode, const std::string& text, const std::string& response,
                                  int protocol, ReplyClass replyClass)
{
    // With an empty text and result code 5, for example, the stored error becomes "connection
    // failed, error 5".
    m_strLastError = text.empty() ? "connection failed, error " + std::to_string(resultCode) : text;
    // Say goodbye to a server that is still listening, but wait for no reply: the caller
    // already knows the outcome and the server may be the reason for the failure.
    try {
        // Only sent while the reader is attached. A send failure is caught and logged, so the
        // original failure is what gets thrown.
        if (protocol == MailboxProtocolPOP3 && m_bPOP3Connected && m_reader.IsAttached())
            SendData("QUIT\r\n");
        else if (protocol == MailboxProtocolIMAP && m_bIMAPConnected && m_reader.IsAttached())
            SendData(NextIMAPTag() + " LOGOUT\r\n");
    } catch (const CPOP3Exception& failure) {
        LogPOP3("CPOP3Connection, closing command after a failed connect: " +
                                                                    failure.GetErrorMessage());
    }
    CloseConnection();
    ResetSession();
    // The server's response is preferred over the error text, so the exception carries the reply
    // that caused it.
    ThrowPOP3ExceptionHr(resultCode, response.empty() ? m_strLastError : response, replyClass);
}

void CPOP3Connection::OpenTransport(const std::string& host, int port)
{
    try {
        m_transport.Open(host, port, m_bUseSSL, m_strPinnedFingerprint, m_dwTimeout);
    } catch (const CSSLException& failure) {
        if (failure.Step() == SSLStep::Context)
            LogPOP3("Cpop3Connection::Connect, Failed to create SSL context, GetLastError:" + std::to_string(errno) + "\n");
        else if (failure.Step() == SSLStep::Setup)
            LogPOP3(std::string("CPop3Connection::Connect, Failed to create SSL socket, GetLastError:") + failure.what() +
                    "\n");
        // Context and Setup failures happen before any network exchange and map to the create id.
        // Every other TLS step maps to the connect id; both count as temporary. A
        // CWSocketException is not caught here and reaches Connect.
        const bool setUp = failure.Step() == SSLStep::Context || failure.Step() == SSLStep::Setup;
        Raise(setUp ? IDS_POP3_SSL_CREATE_FAILED : IDS_POP3_SSL_CONNECT_FAILED, failure.what(),
              ReplyClass::TemporaryFailure);
    }
}

void CPOP3Connection::CloseConnection() noexcept
{
    // A fresh or closed transport carries no unread reply, so the out-of-step flag starts clear
    // again.
    m_bOutOfStep = false;
    m_transport.Close();
}

bool CPOP3Connection::IsInStep() const
{
    return (m_bPOP3Connected || m_bIMAPConnected) && m_reader.IsAttached() && !m_bOutOfStep;
}

void CPOP3Connection::ResetSession()
{
    // Clears the per-session caches (listings, UIDs, capabilities, sent secrets). m_transcript,
    // m_strLastError, m_strLastResponse and m_bNoGreeting are left untouched.
    m_bPOP3Connected = false;
    m_bIMAPConnected = false;
    m_bListDone = false;
    m_bStatDone = false;
    m_bUIDLDone = false;
    m_sizes.clear();
    m_uids.clear();
    m_arrivals.clear();
    m_strUidValidity.clear();
    m_nDeletedCount = 0;
    m_markedUids.clear();
    m_capabilities.clear();
    m_bAnswerBegun = false;
    m_sentSecrets.Clear();
}

// Counts as no greeting only when the read timed out and not one byte of an answer had arrived. A
// reply cut off midway does not count.
void CPOP3Connection::NoteMissingGreeting() { m_bNoGreeting = m_bTimedOut && !m_bAnswerBegun; }

void CPOP3Connection::Raise(int id, const std::string& response, ReplyClass replyClass) const
{
    ThrowPOP3Exception(kPOP3FacilityString, id, response, m_log, replyClass);
}

void CPOP3Connection::RaiseForLastReply(int id) const { Raise(id, m_strLastResponse, m_lastReplyClass); }

// The connection cannot carry the session any more (socket error, closed, out of step).
void CPOP3Connection::RaiseBroken(int errorCode, const std::string& response) const
{
    ThrowPOP3Exception(kPOP3FacilitySystem, errorCode, response, m_log, ReplyClass::BrokenConnection);
}

// A server's text in a log line cannot start lines of its own.
void CPOP3Connection::LogPOP3(const std::string& text) const
{
    m_log->WriteOldLogEntry(LogLevelNormal, LogKindReceive, kvEmailFramework::LoggableLine(text));
}

void CPOP3Connection::Record(const std::string& line)
{
    if (m_transcript.size() == kTranscriptLines)
        m_transcript.erase(m_transcript.begin());
    m_transcript.push_back(line);
}

void CPOP3Connection::SendData(const std::string& command, const std::string& logged)
{
    const std::string shown(kvEmailFramework::WithoutLineEnd(logged));
    // The command is logged and recorded before the checks below, so the transcript shows it even
    // when it is refused. Callers pass a masked `logged` text for passwords.
    m_log->WriteOldLogEntry(LogLevelVerbose, LogKindReceive, "send: " + kvEmailFramework::LoggableText(shown));
    Record("C: " + shown);
    if (!m_reader.IsAttached())
        RaiseBroken(ENOTCONN);
    // The rest of an earlier reply could be read as the answer to this command, so nothing more is
    // sent.
    if (m_bOutOfStep)
        RaiseBroken(EPROTO, kOutOfStep);
    // Cleared per command, so NoteMissingGreeting judges only the answer to this command.
    m_bAnswerBegun = false;
    try {
        m_transport.Send(command, m_dwTimeout);
    } catch (const CWSocketException& failure) {
        RaiseBroken(failure.ErrorCode());
    } catch (const CSSLException& failure) {
        Raise(IDS_POP3_SSL_SEND_FAILED, failure.what(), ReplyClass::BrokenConnection);
    }
}

// Runs one read of the reader. The session counts as out of step until the read returns Ok;
// channel failures become the session's exceptions, a sink's exception passes unchanged.
ReadStatus CPOP3Connection::GuardedRead(const std::function<ReadStatus()>& read)
{
    if (!m_reader.IsAttached())
        RaiseBroken(ENOTCONN);
    ReadStatus status = ReadStatus::Ok;
    m_bTimedOut = false;
    try {
        // If read() throws, including an exception from a sink such as RaiseTooLarge, the flag
        // stays set. Only a read that returns clears it here; ReadFailed sets it again for a
        // status other than Ok.
        m_bOutOfStep = true;
        status = read();
        m_bOutOfStep = false;
        m_bAnswerBegun = m_bAnswerBegun || status == ReadStatus::Ok;
    } catch (const CWSocketException& failure) {
        RaiseBroken(failure.ErrorCode());
    } catch (const CSSLException& failure) {
        Raise(IDS_POP3_SSL_RECEIVE_FAILED, failure.what(), ReplyClass::BrokenConnection);
    }
    return status;
}

bool CPOP3Connection::ReadLine(std::string& line)
{
    const ReadStatus status = GuardedRead([&] { return m_reader.ReadLine(line); });
    if (status == ReadStatus::Ok)
        return true;
    // A partial line that never got its line end becomes the response shown in errors, masked for
    // secrets sent this session. Any such bytes count as an answer begun.
    m_strLastResponse = m_sentSecrets.MaskCutOff(m_reader.Unread());
    m_bAnswerBegun = m_bAnswerBegun || !m_strLastResponse.empty();
    return ReadFailed(status);
}

bool CPOP3Connection::ReadLineInPieces(const kvEmailFramework::PieceSink& sink)
{
    const ReadStatus status = GuardedRead([&] { return m_reader.ReadLineInPieces(sink); });
    return status == ReadStatus::Ok || ReadFailed(status);
}

bool CPOP3Connection::ReadExact(std::size_t count, const kvEmailFramework::PieceSink& sink)
{
    const ReadStatus status = GuardedRead([&] { return m_reader.ReadExact(count, sink); });
    return status == ReadStatus::Ok || ReadFailed(status);
}

// A read that did not complete leaves the connection out of step. A bound the reader broke off
// at becomes the response shown and logged; a closed connection throws.
bool CPOP3Connection::ReadFailed(ReadStatus status)
{
    m_bOutOfStep = true;
    m_lastReplyClass = ReplyClass::BrokenConnection;
    // A reader fault such as a broken bound is reported as that fault, not as a plain time-out. So
    // it can never be taken for a missing greeting.
    m_bTimedOut = status == ReadStatus::TimedOut && m_reader.Fault().empty();
    if (!m_reader.Fault().empty()) {
        BreakAtBound(m_reader.Fault());
        LogPOP3(m_strLastResponse);
    }
    // Over TLS a close is a failed TLS read (411), 400 is a plain connection's.
    if (status == ReadStatus::Closed && m_bUseSSL)
        Raise(IDS_POP3_SSL_RECEIVE_FAILED, kvEmailFramework::TlsClosedText(), ReplyClass::BrokenConnection);
    // Only a closed connection throws here. A time-out or a fault returns false, and the caller
    // raises its own id with the BrokenConnection class set above.
    if (status == ReadStatus::Closed)
        Raise(IDS_POP3_GRACEFUL_DISCONNECT, m_strLastResponse, ReplyClass::BrokenConnection);
    return false;
}

void CPOP3Connection::BreakAtBound(const std::string& fault)
{
    m_bOutOfStep = true;
    m_lastReplyClass = ReplyClass::BrokenConnection;
    m_strLastResponse = fault;
    // m_strBreakReason keeps the fault after m_strLastResponse is overwritten by later replies.
    m_strBreakReason = fault;
}

void CPOP3Connection::NoteResponse(const std::string& reply)
{
    m_strLastResponse = Masked(reply);
    const std::string shown(kvEmailFramework::WithoutLineEnd(m_strLastResponse));
    // The raw reply length decides whether to log, but the logged and recorded text is the masked
    // one.
    if (reply.size() < kLoggedReplyLimit)
        m_log->WriteOldLogEntry(LogLevelVerbose, LogKindReceive, "response: " + kvEmailFramework::LoggableText(shown));
    Record("S: " + shown.substr(0, kLoggedReplyLimit));
}

void CPOP3Connection::Disconnect(int protocol, bool sendClosingCommands)
{
    Refusal refusal;
    const bool connected = protocol == MailboxProtocolPOP3 ? m_bPOP3Connected : m_bIMAPConnected;
    // Refusing to send QUIT is reported as a refusal of QUIT, so a caller counting on deletions
    // learns that none took effect.
    if (sendClosingCommands && connected && m_bOutOfStep) {
        // The rest of an unread reply could be taken for the answer to QUIT or EXPUNGE, so
        // neither is sent: the server makes no deletions, and the caller learns so.
        LogPOP3(std::string("CPOP3Connection, ") + kOutOfStep);
        refusal = {MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_QUIT), kOutOfStep,
                   ReplyClass::BrokenConnection};
        sendClosingCommands = false;
    }
    try {
        if (protocol == MailboxProtocolPOP3)
            DisconnectPOP3(sendClosingCommands, refusal);
        else if (protocol == MailboxProtocolIMAP)
            DisconnectIMAP(sendClosingCommands, refusal);
    } catch (const CPOP3Exception& failure) {
        // A failure while closing becomes the refusal. The connection is still closed and the
        // session reset before it is rethrown.
        refusal = {failure.ResultCode(), failure.Response(), failure.Class()};
    }
    CloseConnection();
    ResetSession();
    if (refusal.resultCode != 0)
        ThrowPOP3ExceptionHr(refusal.resultCode, refusal.response, refusal.replyClass);
}

void CPOP3Connection::FastDisconnect() noexcept
{
    try {
        if (m_bIMAPConnected) {
            // Closing commands are sent without waiting for any reply. Because all sends share one
            // try block, a failed IMAP send also skips POP3's QUIT.
            const std::string expunge = ExpungeCommand();
            if (!expunge.empty())
                SendData(NextIMAPTag() + " " + expunge + "\r\n");
            SendData(NextIMAPTag() + " LOGOUT\r\n");
            LogPOP3("IMAP fast Disconnect.");
        } else {
            LogPOP3("CPOP3Connection, IMAP Already disconnected");
        }
        if (m_bPOP3Connected) {
            SendData("QUIT\r\n");
            LogPOP3("POP3 fast Disconnect.");
        } else {
            LogPOP3("CPOP3Connection, Already disconnected");
        }
    } catch (const CPOP3Exception&) {
        LogPOP3("CPOP3Connection, fast Disconnect exception");
    }
    // Only the connection and listing flags are cleared. The cached sizes and UIDs stay until the
    // next Connect or Disconnect runs ResetSession.
    m_bPOP3Connected = m_bIMAPConnected = false;
    m_bListDone = m_bStatDone = m_bUIDLDone = false;
    CloseConnection();
}
