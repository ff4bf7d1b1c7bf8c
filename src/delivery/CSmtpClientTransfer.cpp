// CSmtpClient: the SMTP transaction of one stored mail file. The file is streamed in chunks
// through the connection's data encoder, which makes every line end CR LF and doubles a
// leading ".", so a line "." inside a mail can never end DATA early; the end marker always
// starts on a line of its own. Every send either writes all its bytes or throws.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <sched.h>

#include "delivery/CSmtpClient.h"
#include "delivery/DeliveryLog.h"
#include "net/CSMTPException.h"
#include "platform/UniqueFd.h"
#include "util/CUtility.h"

namespace {

using kvEmailFramework::ReplyClass;

constexpr long long kFourGiB = 4LL * 1024 * 1024 * 1024;
constexpr size_t kSmallChunk = 4096;
constexpr size_t kLargeChunk = 32768;

// Files under 45,056 bytes go in 4 KB chunks, larger ones in 32 KB chunks.
size_t ChunkSizeFor(long long fileSize)
{
    return fileSize / static_cast<long long>(kSmallChunk) <= 10 ? kSmallChunk : kLargeChunk;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A mail that starts with a blank loses its leading blanks and tabs; a mail under 4 KB (the
// whole file in the first chunk) its trailing ones too. The chunk is never cut at a NUL byte.
void StripLeadingBlank(std::string& chunk, long long fileSize)
{
    if (chunk.empty() || chunk[0] != ' ')
        return;
    size_t begin = 0;
    while (begin < chunk.size() && IsBlankOrTab(chunk[begin]))
        ++begin;
    chunk.erase(0, begin);
    if (fileSize < static_cast<long long>(kSmallChunk))
        while (!chunk.empty() && IsBlankOrTab(chunk.back()))
            chunk.pop_back();
}

// Reads up to `size` bytes, retrying after signals and short reads until the end of the file.
ssize_t ReadChunk(int fd, std::string& chunk, size_t size)
{
    chunk.resize(size);
    size_t total = 0;
    while (total < size) {
        const ssize_t got = read(fd, chunk.data() + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    chunk.resize(total);
    return static_cast<ssize_t>(total);
}

// Runs one send of the transaction; the socket or TLS error that cut the connection, if any.
template <typename Send>
std::optional<CSMTPException> Sending(Send send)
{
    try {
        send();
    } catch (const CSMTPException& error) {
        return error;
    }
    return std::nullopt;
}

// The cause of a failed send: the socket's or TLS layer's text.
std::string ErrorTextOf(const CSMTPException& error)
{
    return error.Response().empty() ? error.GetErrorMessage() : error.Response();
}

}  // namespace

int CSmtpClient::Transfer(const std::string& path, const Envelope& envelope)
{
    platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0)
        return Fail({"SendMessage, Could not open the file to send " + path + ". error: " +
                         CUtility::GetErrorText(errno),
                     LogLevelError, DataFolderTarget(), ReplyClass::TemporaryFailure});
    struct stat info {};
    const std::string head = "mail file: " + path + "\r\nSendMessage, ";
    if (fstat(fd.Get(), &info) != 0)
        return Fail({head + "invalid file size : " + CUtility::GetErrorText(errno), LogLevelError, AccountTarget(),
                     ReplyClass::TemporaryFailure});
    const long long fileSize = info.st_size;
    if (fileSize >= kFourGiB)
        return Fail({head + "FILE_SIZE_TO_SEND_TOO_LARGE : " + CUtility::GetErrorText(EFBIG), LogLevelError,
                     AccountTarget()});
    if (fileSize == 0)
        return Fail({"mail file: " + path + "\r\nSendMessage,SEND_ZERO_BYTE_MESSAGE: " + CUtility::GetErrorText(0),
                     LogLevelError, AccountTarget()});
    if (SendEnvelope(path, envelope) == 0)
        return 0;
    if (const std::optional<CSMTPException> failed = Sending([this] { m_connection.SendData("DATA\r\n"); }))
        return Fail({head + "Failed in call to send DATA command : " + ErrorTextOf(*failed), LogLevelError,
                     AccountTarget(), failed->Class()});
    if (!m_connection.CheckResponse(354))
        return Fail({head + "An unexpected DATA response  : " + m_connection.GetLastCommandResponse(), LogLevelError,
                     AccountTarget(), m_connection.GetLastReplyClass()});
    if (SendBody(path, fd.Get(), fileSize) == 0)
        return 0;
    fd = platform::UniqueFd(-1);
    if (const std::optional<CSMTPException> failed = Sending([this] { m_connection.SendEndOfData(); }))
        return Fail({head + "Failed in call to send end of message indicator : " + ErrorTextOf(*failed),
                     LogLevelError, AccountTarget(), failed->Class()});
    if (!m_connection.CheckResponse(250))
        return Fail({head + "An unexpected  message response was received : " +
                         m_connection.GetLastCommandResponse(),
                     LogLevelError, DataFolderTarget(), m_connection.GetLastReplyClass()});
    WriteTransferLog(m_pAccount->m_POPHOST, m_pAccount->m_strName, 200);
    return 1;
}

int CSmtpClient::SendEnvelope(const std::string& path, const Envelope& envelope)
{
    const std::string head = "mail file: " + path + "\r\n";
    const std::string mailFrom = m_connection.BuildMailFromCommand(envelope.sender);
    if (mailFrom.empty())
        return Fail({head + "SendMessage, Failed in call to send MAIL command : " + CUtility::GetErrorText(EINVAL),
                     LogLevelError, AccountTarget()});
    m_connection.SendData(mailFrom);
    if (!m_connection.CheckResponse(250)) {
        std::string sender = envelope.sender;
        for (char& c : sender)
            if (c == '%')
                c = '_';
        return Fail({head + "SendMessage, An unexpected MAIL command " + sender + ":" +
                         m_connection.GetLastCommandResponse(),
                     LogLevelError, AccountTarget(), m_connection.GetLastReplyClass()});
    }
    int accepted = 0;
    bool refusedForNow = false;
    for (const CSMTPAddress& recipient : envelope.recipients) {
        if (m_connection.SendRCPTForRecipient(recipient)) {
            ++accepted;
            continue;
        }
        std::string reply = m_connection.GetLastCommandResponse();
        while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n'))
            reply.pop_back();
        refusedForNow = refusedForNow || m_connection.GetLastReplyClass() != ReplyClass::PermanentFailure;
        LogSend(m_context.log,
                "Sorvane SMTPConnection::SendMessage, SendRCPTForRecipient " + recipient.m_sEmailAddress +
                    " not accepted err (" + reply + ").",
                LogLevelError);
        m_refusedRecipients.push_back(recipient.m_sEmailAddress + " (" + reply + ")");
    }
    if (accepted > 0)
        return 1;
    m_refusedRecipients.clear();
    // One recipient refused for now (4xx) makes another attempt worth it.
    return Fail({head + "Sorvane SMTPConnection::SendMessage, SendRCPTForRecipient no recipients accepted",
                 LogLevelError, AccountTarget(),
                 refusedForNow ? ReplyClass::TemporaryFailure : ReplyClass::PermanentFailure});
}

int CSmtpClient::SendBody(const std::string& path, int fd, long long fileSize)
{
    const size_t chunkSize = ChunkSizeFor(fileSize);
    std::string chunk;
    long long total = 0;
    bool first = true;
    for (;;) {
        const ssize_t got = ReadChunk(fd, chunk, chunkSize);
        if (got < 0)
            return Fail({" SendMessage, An error occurred reading from the file to send " + path + " : " +
                             CUtility::GetErrorText(errno),
                         LogLevelError, AccountTarget(), ReplyClass::TemporaryFailure});
        if (got > 0) {
            total += got;
            if (!m_connection.OnSendProgress(total, fileSize))
                return Fail({{}, LogLevelError, DataFolderTarget(), ReplyClass::TemporaryFailure,
                             "mail file: " + path + "\r\nerror while sending data"});
            if (first && m_context.config.m_bStripLeadingBlank != 0)
                StripLeadingBlank(chunk, fileSize);
            if (const std::optional<CSMTPException> failed = Sending([&] { m_connection.SendData(chunk, true); })) {
                const std::string text = "mail file: " + path + "\r\nerror while sending data";
                LogSend(m_context.log, text + ": " + ErrorTextOf(*failed), LogLevelError);
                return Fail({{}, LogLevelError, DataFolderTarget(), failed->Class(), text});
            }
        }
        first = false;
        sched_yield();
        if (static_cast<size_t>(got) < chunkSize)
            return 1;
    }
}

void CSmtpClient::WarnRefusedRecipients()
{
    std::string text = "The mail was delivered, but the server refused these recipients:\r\n";
    for (const std::string& refused : m_refusedRecipients)
        text += refused + "\r\n";
    Warn(text);
}
