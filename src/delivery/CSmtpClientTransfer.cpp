// CSmtpClient: one stored mail file through the connection's mail transaction. Its content is
// the file streamed in chunks through the connection's data encoder, which makes every line end
// CR LF and doubles a leading ".", so a line "." inside a mail can never end DATA early; the end
// marker always starts on a line of its own. Every send either writes all its bytes or throws.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

// The failures of one stored mail's transaction, each with the mail's path (CSmtpClient::Fail);
// a refused recipient is logged as it happens. A connection cut while sending MAIL FROM leaves
// as its exception; one cut after it fails the mail here.
class CSmtpClient::TransferLines : public SmtpTransactionReport {
public:
    TransferLines(CSmtpClient& client, const std::string& path, const std::string& sender)
        : m_client(client), m_file("mail file: " + path + "\r\n"), m_head(m_file + "SendMessage, "), m_sender(sender)
    {
    }

    void SenderRefused() override
    {
        Failed(m_head + "Failed in call to send MAIL command : " + CUtility::GetErrorText(EINVAL),
               m_client.AccountTarget(), ReplyClass::PermanentFailure);
    }
    bool SendFailed(SmtpStep step, const CSMTPException& failure) override
    {
        if (step == SmtpStep::MailFrom)
            return false;
        const std::string what = step == SmtpStep::Data ? "Failed in call to send DATA command : "
                                                        : "Failed in call to send end of message indicator : ";
        Failed(m_head + what + failure.ResponseOrMessage(), m_client.AccountTarget(), failure.Class());
        return true;
    }
    void ReplyRefused(SmtpStep step, const platform::Failure& refused) override
    {
        const std::string& reply = refused.text;
        const ReplyClass replyClass = refused.replyClass.value_or(ReplyClass::PermanentFailure);
        switch (step) {
        case SmtpStep::MailFrom:
            Failed(m_head + "An unexpected MAIL command " + Printable(m_sender) + ":" + reply, m_client.AccountTarget(),
                   replyClass);
            break;
        case SmtpStep::RcptTo:
            Failed(m_head + "An unexpected RCPT response : " + reply, m_client.AccountTarget(), replyClass);
            break;
        case SmtpStep::Data:
            Failed(m_head + "An unexpected DATA response  : " + reply, m_client.AccountTarget(), replyClass);
            break;
        case SmtpStep::EndOfData:
            Failed(m_head + "An unexpected  message response was received : " + reply, m_client.DataFolderTarget(),
                   replyClass);
            break;
        }
        m_failure.sessionClosed = kvEmailFramework::IsSmtpServerUnavailable(refused.replyCode);
    }
    void RecipientRefused(const CSMTPAddress& recipient, const platform::Failure& refused) override
    {
        std::string reply = refused.text;
        while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n'))
            reply.pop_back();
        LogSend(m_client.m_context.log,
                "Sorvane SMTPConnection::SendMessage, SendRCPTForRecipient " + recipient.m_sEmailAddress +
                    " not accepted err (" + reply + ").",
                LogLevelError);
        m_client.m_refusedRecipients.push_back(recipient.m_sEmailAddress + " (" + reply + ")");
    }
    // One recipient refused for now (4xx) makes another attempt worth it.
    void NoRecipientAccepted(bool refusedForNow) override
    {
        const ReplyClass failureClass = refusedForNow ? ReplyClass::TemporaryFailure : ReplyClass::PermanentFailure;
        Failed(m_file + "Sorvane SMTPConnection::SendMessage, SendRCPTForRecipient no recipients accepted",
               m_client.AccountTarget(), failureClass);
        for (const std::string& refused : m_client.m_refusedRecipients)
            m_failure.replies += (m_failure.replies.empty() ? "" : ", ") + refused;
        m_client.m_refusedRecipients.clear();
    }

    const DeliveryFailure& Failure() const { return m_failure; }

private:
    void Failed(const std::string& text, const FailureReport::Target& transferLog, ReplyClass failureClass)
    {
        m_failure = m_client.Fail({text, LogLevelError, transferLog, failureClass});
    }
    // The sender as the log shows it: a "%" reads as "_".
    static std::string Printable(std::string sender)
    {
        for (char& c : sender)
            if (c == '%')
                c = '_';
        return sender;
    }

    CSmtpClient& m_client;
    const std::string m_file;  // "mail file: <path>" and its line break
    const std::string m_head;
    const std::string& m_sender;
    DeliveryFailure m_failure;
};

std::optional<DeliveryFailure> CSmtpClient::Transfer(const std::string& path, const Envelope& envelope)
{
    // A FIFO or a device that took the mail's name since it was listed opens without waiting
    // (O_NONBLOCK) and is refused below.
    platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0)
        return Fail({"SendMessage, Could not open the file to send " + path + ". error: " +
                         CUtility::GetErrorText(errno),
                     LogLevelError, DataFolderTarget(), ReplyClass::TemporaryFailure});
    struct stat info {};
    const std::string head = "mail file: " + path + "\r\nSendMessage, ";
    if (fstat(fd.Get(), &info) != 0)
        return Fail({head + "invalid file size : " + CUtility::GetErrorText(errno), LogLevelError, AccountTarget(),
                     ReplyClass::TemporaryFailure});
    if (!S_ISREG(info.st_mode))
        return Fail({head + "not a regular file", LogLevelError, AccountTarget(), ReplyClass::TemporaryFailure});
    const long long fileSize = info.st_size;
    if (fileSize >= kFourGiB)
        return Fail({head + "FILE_SIZE_TO_SEND_TOO_LARGE : " + CUtility::GetErrorText(EFBIG), LogLevelError,
                     AccountTarget()});
    if (fileSize == 0)
        return Fail({"mail file: " + path + "\r\nSendMessage,SEND_ZERO_BYTE_MESSAGE: " + CUtility::GetErrorText(0),
                     LogLevelError, AccountTarget()});
    TransferLines lines(*this, path, envelope.sender);
    std::optional<DeliveryFailure> contentFailure;
    const bool sent = m_connection.RunTransaction(
        envelope,
        [&] {
            contentFailure = SendBody(path, fd.Get(), fileSize);
            fd = platform::UniqueFd(-1);  // closed before the end marker goes out
            return !contentFailure;
        },
        lines);
    if (!sent)
        return contentFailure ? *contentFailure : lines.Failure();
    return std::nullopt;
}

std::optional<DeliveryFailure> CSmtpClient::SendBody(const std::string& path, int fd, long long fileSize)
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
            try {
                m_connection.SendData(chunk, true);
            } catch (const CSMTPException& failed) {
                const std::string text = "mail file: " + path + "\r\nerror while sending data";
                return Fail(
                    {text + ": " + failed.ResponseOrMessage(), LogLevelError, DataFolderTarget(), failed.Class(), text});
            }
        }
        first = false;
        sched_yield();
        if (static_cast<size_t>(got) < chunkSize)
            return std::nullopt;
    }
}

void CSmtpClient::WarnRefusedRecipients()
{
    std::string text = "The mail was delivered, but the server refused these recipients:\r\n";
    for (const std::string& refused : m_refusedRecipients)
        text += refused + "\r\n";
    Warn(text);
}
