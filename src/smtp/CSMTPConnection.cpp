#include "smtp/CSMTPConnection.h"

#include <unistd.h>

#include <cerrno>

#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "net/CReplyReader.h"
#include "net/CSMTPException.h"
#include "net/CSSLException.h"
#include "net/CWSocketException.h"

using namespace kvEmailFramework;

namespace {

constexpr std::size_t kMaxReplySize = 64 * 1024;  // far above any real reply
constexpr std::size_t kTranscriptLines = 40;
constexpr std::size_t kLoggedCommandLimit = 45;   // longer sends are logged by length only

std::string WithoutLineEnds(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

// The lines of `text` on one line, each line end turned into a blank and the last one dropped,
// so that the end of one line and the start of the next stay apart: a secret the server quoted
// at a line's end is masked in the joined text as in the line.
std::string LinesJoinedByBlanks(std::string_view text)
{
    std::string out;
    bool lineEnd = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            lineEnd = true;
            continue;
        }
        if (lineEnd && !out.empty())
            out += ' ';
        lineEnd = false;
        out += c;
    }
    return out;
}

std::string LocalHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

}  // namespace

CSMTPConnection::CSMTPConnection(const CLogging& log, std::string computerName, std::string dnsDomain)
    : m_log(&log), m_transport(LogKindSend, log), m_computerName(std::move(computerName)),
      m_dnsDomain(std::move(dnsDomain))
{
    SetHeloHostName();
}

void CSMTPConnection::SetHeloHostName()
{
    // "auto" asks for the host name as an empty name does.
    if (m_computerName.empty() || m_computerName == "auto") {
        // Kept for later connections, and handed to the owner of the computer name.
        m_computerName = LocalHostName();
        m_foundComputerName = m_computerName;
    }
    m_sHeloHostname = m_dnsDomain.empty() ? m_computerName : m_computerName + "." + m_dnsDomain;
}

CSMTPConnection::~CSMTPConnection()
{
    try {
        Disconnect();
    } catch (const CSMTPException&) {
        // The session is over either way; the caller that cared called Disconnect itself.
    }
}

void CSMTPConnection::LogSMTP(const std::string& text, int level) const
{
    m_log->WriteOldLogEntry(level, LogKindSend, LoggableLine(text));
}

void CSMTPConnection::Record(std::string line)
{
    if (m_transcript.size() == kTranscriptLines)
        m_transcript.erase(m_transcript.begin());
    m_transcript.push_back(WithoutLineEnds(line));
}

void CSMTPConnection::Broke(std::string reason, SmtpBreak kind)
{
    // A QUIT that fails after the break must not hide what broke the session. The reason goes
    // into a failure line: a long reply out of the protocol is shown by its start.
    constexpr std::size_t kShownReason = 200;
    if (!m_breakReason.empty())
        return;
    // A break while the reply to the end of data is awaited leaves the mail's fate unknown: the
    // server had all of it.
    if (m_bAwaitingDataReply)
        m_bEndOfDataUnanswered = true;
    m_breakReason = LoggableText(std::string_view(reason).substr(0, kShownReason));
    m_breakKind = kind;
}

void CSMTPConnection::BreakAndThrow(int facility, int code, const std::string& reason, SmtpBreak kind)
{
    Broke(reason, kind);
    ThrowSMTPException(facility, code, reason, ReplyClass::BrokenConnection);
}

bool CSMTPConnection::ReplyBroke(std::string response, std::string note, std::string reason, SmtpBreak kind)
{
    // A broken reply may stop in the middle of a secret the server quoted back.
    m_sLastCommandResponse = m_sentSecrets.MaskCutOff(response);
    Record(Masked(note));
    Broke(Masked(reason), kind);
    return false;
}

bool CSMTPConnection::ReplyTimedOut(std::string response, std::string reason, SmtpBreak kind)
{
    const std::string note = "(" + reason + ")";
    ReplyBroke(std::move(response), note, std::move(reason),
               m_bAwaitingDataReply ? SmtpBreak::DataReplyTimedOut : kind);
    EndOutOfStep();
    return false;
}

void CSMTPConnection::EndOutOfStep() noexcept
{
    // A server that did not answer in time may wait on for a long while; it learns now that
    // the session is over, not when the caller has reported the failure or tried it again.
    m_bOutOfStep = true;
    m_bConnected = false;
    CloseConnection();
}

std::string CSMTPConnection::NothingWithin(std::chrono::milliseconds wait) const
{
    const char* what = !m_bGreeted ? "no greeting" : m_bAwaitingDataReply ? "no reply to the end of data" : "no reply";
    // A wait shorter than the time-out was cut to what was left of the session.
    if (m_sessionEnd && wait < m_dwTimeout)
        return std::string(what) + " before the session's time ran out";
    return std::string(what) + " within " + WaitShown(wait) + " s";
}

std::chrono::milliseconds CSMTPConnection::WaitNow() const
{
    return WaitUntilEnd(m_dwTimeout, m_sessionEnd);
}

void CSMTPConnection::OpenTransport(const std::string& host, int port, bool useSSL)
{
    try {
        m_transport.Open(host, port, useSSL, m_strPinnedFingerprint, WaitNow());
        m_transport.Reader().EndWaitsBy(m_sessionEnd);
    } catch (const CSSLException& failure) {
        if (failure.Step() == SSLStep::Context)
            LogSMTP("CSMTPConnection::Connect, Failed to create SSL context, GetLastError:" + std::to_string(errno) + "\n",
                    LogLevelNormal);
        const bool setUp = failure.Step() == SSLStep::Context || failure.Step() == SSLStep::Setup;
        // A server whose certificate is refused today may be fixed tomorrow, like a server down.
        ThrowSMTPException(kSMTPFacilityString, setUp ? IDS_SMTP_SSL_CREATE_FAILED : IDS_SMTP_SSL_CONNECT_FAILED,
                           failure.what(), ReplyClass::TemporaryFailure);
    }
}

void CSMTPConnection::CloseConnection() noexcept
{
    m_transport.Close();
    m_dataEncoder = SmtpDataEncoder();
    m_sentSecrets.Clear();
}

bool CSMTPConnection::Connect(const std::string& host, int authMethod, const std::string& user,
                              const std::string& password, int port, bool useSSL)
{
    CloseConnection();
    m_bConnected = false;
    m_bGreeted = false;
    m_transcript.clear();
    m_breakReason.clear();
    m_breakKind = SmtpBreak::None;
    m_quitUnanswered.clear();
    m_announcedSizeLimit.reset();
    m_stage = SmtpSessionStage::Connecting;
    m_bOutOfStep = false;
    m_bAwaitingDataReply = false;
    m_bEndOfDataUnanswered = false;
    m_sLastCommandResponse.clear();
    m_nLastReplyCode = 0;
    m_lastReplyClass = ReplyClass::TemporaryFailure;
    try {
        OpenTransport(host, port, useSSL);
    } catch (const CWSocketException& failure) {
        CloseConnection();
        m_sLastCommandResponse = failure.GetErrorText();
        LogSMTP("CSMTPConnection::Connect, Failed to create client socket: " + failure.GetErrorText() + "\n",
                LogLevelError);
        return false;
    } catch (const CSMTPException& failure) {
        CloseConnection();
        m_sLastCommandResponse = failure.GetErrorMessage();
        m_lastReplyClass = failure.Class();
        throw;
    }
    m_bConnected = true;
    m_stage = SmtpSessionStage::Greeting;
    const bool ready = StartSession(host, authMethod, user, password);
    if (!ready)
        m_lastReplyClass = FailureClassOf(m_lastReplyClass);
    return ready;
}

bool CSMTPConnection::StartSession(const std::string& host, int authMethod, const std::string& user,
                                   const std::string& password)
{
    // Set once a step was refused: a QUIT failing after it does not replace that cause.
    bool stepRefused = false;
    try {
        if (!CheckResponse(220)) {
            LogSMTP(" Connect, An unexpected SMTP login response was received :" + m_sLastCommandResponse + " " +
                        std::to_string(m_nLastReplyCode),
                    LogLevelError);
            stepRefused = true;
            Disconnect();
            return false;
        }
        m_bGreeted = true;
        m_stage = SmtpSessionStage::Hello;
        if (m_sHeloHostname.empty() || m_sHeloHostname.find("auto") != std::string::npos)
            SetHeloHostName();
        LogSMTP("Smtp Connect to " + host + " from host " + m_sHeloHostname, LogLevelError);
        const bool ready = authMethod == SmtpAuthNone && !m_bExtendedHello
                               ? ConnectSMTP(m_sHeloHostname)
                               : ConnectESMTP(m_sHeloHostname, user, password, authMethod);
        if (ready) {
            m_stage = SmtpSessionStage::Ready;
            return true;
        }
        LogSMTP(" Connect, An unexpected HELO/EHLO  response was received :" + m_sLastCommandResponse + ":" +
                    std::to_string(m_nLastReplyCode),
                LogLevelError);
        stepRefused = true;
        Disconnect();
        return false;
    } catch (const CSMTPException& failure) {
        if (!stepRefused)
            m_lastReplyClass = failure.Class();
        const std::string reason = failure.GetErrorMessage().empty() ? failure.Response() : failure.GetErrorMessage();
        try {
            Disconnect();
        } catch (const CSMTPException&) {
            // The first failure is the one reported.
        }
        LogSMTP("CSMTPConnection::Connect, Failed to Disconnect socket: " + reason + "\n", LogLevelError);
        return false;
    }
}

void CSMTPConnection::Disconnect()
{
    std::int32_t failure = 0;
    std::string failureText;
    ReplyClass failureClass = ReplyClass::PermanentFailure;
    // QUIT's own outcome travels in the exception; the reply and its class stay those of the
    // last step, which callers report (a "421 busy" greeting, not the silence after it).
    const ReplyClass stepClass = m_lastReplyClass;
    const std::string stepReply = m_sLastCommandResponse;
    const int stepCode = m_nLastReplyCode;
    // So is how the session broke: a QUIT that goes unanswered after the mail was taken is no
    // break of the mail's session.
    const std::string stepBreak = m_breakReason;
    const SmtpBreak stepBreakKind = m_breakKind;
    m_quitUnanswered.clear();
    // The rest of a reply that did not come in time, or that was cut off at a bound of the
    // reader, would be read as QUIT's answer, for as long as the server goes on; a server that
    // did not answer in time would cost another wait: the connection just closes.
    if (m_bOutOfStep)
        m_bConnected = false;
    if (m_bConnected) {
        // QUIT's own break, if it meets one, is told apart from the session's.
        m_breakReason.clear();
        m_breakKind = SmtpBreak::None;
        try {
            SendData("QUIT\r\n");
            if (m_bAwaitQuitReply && !CheckResponse(221)) {
                failure = MakeSMTPResultCode(kSMTPFacilityString, IDS_SMTP_UNEXPECTED_QUIT);
                failureText = m_sLastCommandResponse.empty() ? m_breakReason : m_sLastCommandResponse;
                failureClass = m_lastReplyClass;
                if (m_breakKind == SmtpBreak::ReplyTimedOut || m_breakKind == SmtpBreak::ReplyTooSlow)
                    m_quitUnanswered = m_breakReason;
            }
        } catch (const CSMTPException& error) {
            failure = error.ResultCode();
            failureText = error.Response();
            failureClass = error.Class();
        }
        m_bConnected = false;
        m_lastReplyClass = stepClass;
        m_sLastCommandResponse = stepReply;
        m_nLastReplyCode = stepCode;
        m_breakReason = stepBreak;
        m_breakKind = stepBreakKind;
    }
    CloseConnection();
    if (failure != 0)
        ThrowSMTPExceptionHr(failure, failureText, failureClass);
}

int CSMTPConnection::SendData(std::string_view bytes, bool isData, std::string_view logged)
{
    std::string encoded;
    if (isData) {
        encoded = m_dataEncoder.Encode(bytes);
        bytes = encoded;
    } else {
        m_dataEncoder = SmtpDataEncoder();
    }
    if (bytes.empty())
        return 0;
    const std::string_view shown = logged.empty() ? bytes : logged;
    if (isData || bytes.size() >= kLoggedCommandLimit)
        LogSMTP("Smtp DATA send len " + std::to_string(bytes.size()), LogLevelError);
    else
        LogSMTP("SMTP command send " + WithoutLineEnds(shown) + " : len " + std::to_string(bytes.size()),
                LogLevelError);
    if (!isData)
        Record(std::string(shown));
    Transmit(bytes);
    return static_cast<int>(bytes.size());
}

void CSMTPConnection::SendStep(const std::string& failureLine, bool withCode, const std::function<void()>& send)
{
    try {
        send();
    } catch (const CSMTPException& failure) {
        if (!failureLine.empty())
            LogSMTP(withCode ? failureLine + std::to_string(failure.Code()) : failureLine, LogLevelError);
        throw;
    }
}

void CSMTPConnection::SendEndOfData()
{
    const std::string marker = m_dataEncoder.Finish();
    LogSMTP("Smtp DATA send len " + std::to_string(marker.size()), LogLevelError);
    Transmit(marker);
    // A server may check the mail (virus and spam scans) before it answers (RFC 5321 4.5.3.2.6);
    // a session with an end of its own holds its user, who is told the mail may have arrived.
    if (!m_sessionEnd)
        m_transport.Reader().ExpectLongReply();
    m_bAwaitingDataReply = true;
}

void CSMTPConnection::Transmit(std::string_view bytes)
{
    // The answer to anything sent now could not be told from the rest (or the late coming) of
    // the reply that broke the session.
    if (m_bOutOfStep)
        BreakAndThrow(kSMTPFacilitySystem, EPROTO, "no further command after a reply that did not come whole");
    m_bAwaitingDataReply = false;
    try {
        m_transport.Send(bytes, WaitNow());
    } catch (const CWSocketException& failure) {
        // A server that stopped reading would take no QUIT either: it would land inside what
        // went of the bytes and wait out another time-out.
        const bool timedOut = failure.ErrorCode() == ETIMEDOUT;
        Broke(failure.GetErrorText(), timedOut ? SmtpBreak::SendTimedOut : SmtpBreak::Other);
        if (timedOut)
            EndOutOfStep();
        ThrowSMTPException(kSMTPFacilitySystem, failure.ErrorCode(), failure.GetErrorText(),
                           ReplyClass::BrokenConnection);
    } catch (const CSSLException& failure) {
        BreakAndThrow(kSMTPFacilityString, IDS_SMTP_SSL_SEND_FAILED, failure.what());
    }
}

bool CSMTPConnection::ReadResponse(std::string& reply)
{
    reply.clear();
    m_nLastReplyCode = 0;
    int firstCode = 0;
    for (;;) {
        std::string line;
        ReadStatus status = ReadStatus::Closed;
        CReplyReader& reader = m_transport.Reader();
        const std::chrono::milliseconds wait = reader.WaitLimit();
        try {
            status = reader.IsAttached() ? reader.ReadLine(line) : ReadStatus::Closed;
        } catch (const CWSocketException& failure) {
            return ReplyBroke(reply, "read failed: " + failure.GetErrorText(), failure.GetErrorText());
        } catch (const CSSLException& failure) {
            BreakAndThrow(kSMTPFacilityString, IDS_SMTP_SSL_RECEIVE_FAILED, failure.what());
        }
        // A reply cut off at a bound of the reader (too long a line, too slow) is told by that
        // bound alone: a trickled reply's lines would only repeat themselves in the failure
        // line. It reaches the log where the step that waited for it fails.
        if (status != ReadStatus::Ok && !reader.Fault().empty()) {
            if (reader.TooSlow())
                return ReplyTimedOut(reader.Fault(), reader.Fault(), SmtpBreak::ReplyTooSlow);
            ReplyBroke(reader.Fault(), "(" + reader.Fault() + ")", reader.Fault());
            EndOutOfStep();
            return false;
        }
        // Over TLS a close is a failed TLS read, as the server's close_notify ends the session.
        if (status == ReadStatus::Closed && m_transport.IsTls())
            BreakAndThrow(kSMTPFacilityString, IDS_SMTP_SSL_RECEIVE_FAILED, TlsClosedText());
        if (status == ReadStatus::TimedOut)
            return ReplyTimedOut(reply + std::string(reader.Unread()), NothingWithin(wait), SmtpBreak::ReplyTimedOut);
        if (status != ReadStatus::Ok)
            return ReplyBroke(reply + std::string(reader.Unread()), "(connection closed)", "connection closed");
        reply += line;
        const SmtpReplyLine parsed = ParseSmtpReplyLine(line);
        const bool codeChanged = firstCode != 0 && parsed.code != firstCode;
        if (parsed.kind == SmtpReplyLineKind::Malformed || codeChanged || reply.size() > kMaxReplySize) {
            return ReplyBroke(reply, reply, "a reply out of the protocol: " + LinesJoinedByBlanks(reply));
        }
        firstCode = parsed.code;
        if (parsed.kind == SmtpReplyLineKind::Last) {
            m_nLastReplyCode = parsed.code;
            m_sLastCommandResponse = Masked(reply);
            Record(m_sLastCommandResponse);
            // After a 421 the server closes the channel (RFC 5321 3.8): the session is over
            // here, and no QUIT goes to a connection the server has closed.
            if (IsSmtpServerUnavailable(parsed.code)) {
                m_bConnected = false;
                CloseConnection();
            }
            return true;
        }
    }
}

bool CSMTPConnection::CheckResponse(int expectedCode) { return ExpectReply({expectedCode}); }

bool CSMTPConnection::CheckResponseOneOf(int code1, int code2) { return ExpectReply({code1, code2}); }

bool CSMTPConnection::ExpectReply(std::initializer_list<int> expected, std::string* received)
{
    std::string reply;
    const bool read = ReadResponse(reply);
    m_lastReplyClass = read ? ClassifySmtpReply(m_nLastReplyCode, expected) : ReplyClass::BrokenConnection;
    if (received != nullptr)
        *received = std::move(reply);
    return m_lastReplyClass == ReplyClass::Accepted;
}

bool CSMTPConnection::OnSendProgress(long long /*sent*/, long long /*total*/) { return true; }
