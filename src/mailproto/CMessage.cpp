/*
 * Loads one mail, read whole from a file or taken from a string, into a CMessage. The text is
 * parsed into a MIME root part, and selected root header values are copied into string members.
 * Each load starts with Reset, then ParseText, and must call FillListedHeaders afterwards, because
 * that method reads the root part. The file path also rebuilds the folded header text and checks
 * that at least one key field is present. FoldHeaderLine, which writes header lines in CRLF form,
 * is also available on its own.
 */
#include "mailproto/CMessage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "mailproto/MailDate.h"
#include "util/CHiResTimer.h"
#include "util/CUtility.h"

namespace kvSpamScanFramework {
namespace {

constexpr size_t kFoldWidth = 70;

// Owns a descriptor and closes it when it leaves scope. It cannot be copied, so the descriptor is
// closed once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads the whole file; an errno value on failure.
int ReadWholeFile(int fd, std::string& bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    // The size comes from fstat before reading, so a file above the limit fails with EFBIG without
    // any of it being read.
    if (info.st_size > CMessage::kMaxMailBytes)
        return EFBIG;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;  // the file became shorter while we read it
        done += static_cast<size_t>(n);
    }
    // Trims the buffer if the file shrank. A file that grows during the read is cut at its fstat
    // size.
    bytes.resize(done);
    return 0;
}

// The header types the file load leaves out of the header list.
bool IsOmittedFromFileList(int type)
{
    return type == HeaderTelmoraAntispam || type == HeaderContentType || type == HeaderSubject ||
           type == HeaderDate || type == HeaderMessageId;
}

bool IsOmittedFromTextList(int type)
{
    return type == HeaderOther || type == HeaderContentType || type == HeaderTelmoraAntispam;
}

}  // namespace

std::string FoldHeaderLine(std::string_view name, std::string_view value)
{
    std::string line(name);
    line += ": ";
    // Example: a 100-character value whose last blank within the first 70 characters is at index
    // 60 gives 60 characters, CRLF TAB, then the remaining 39. A value with no usable blank stays
    // on one long line.
    while (value.size() > kFoldWidth) {
        const size_t blank = value.rfind(' ', kFoldWidth - 1);
        // A blank at index 0 or 1 would leave a fold with almost nothing before it, so folding
        // stops there.
        if (blank == std::string_view::npos || blank < 2)
            break;
        line.append(value.substr(0, blank)).append("\r\n\t");
        value.remove_prefix(blank + 1);
    }
    line.append(value).append("\r\n");
    return line;
}

CMessage::CMessage(const CMasterConfig& config, const CLogging& log) : m_config(config), m_log(log) {}

CMessage::~CMessage() = default;

void CMessage::Reset()
{
    m_destinations.clear();
    m_headers.clear();
    m_nHeaderCount = 0;
    m_pRootPart.reset();
    m_text.clear();
    // shrink_to_fit releases the previous mail's buffer, not just its length.
    m_text.shrink_to_fit();
    m_bTextFromFile = false;
    m_strHeaderText.clear();
    m_nSize = 0;
    ClearValues();
}

void CMessage::ClearValues()
{
    for (std::string* value : {&m_strReturnPath, &m_strReplyTo, &m_strFilePath, &m_strTo, &m_strFrom,
                               &m_strContentType, &m_strMessageID, &m_strSubject, &m_strDate, &m_strTelmoraRcpt,
                               &m_strTelmoraAntispam, &m_strDomainKeySignature})
        value->clear();
}

std::string_view CMessage::MailText() const
{
    // Only a file load sets m_bTextFromFile, so after LoadFromString this view is empty.
    return m_bTextFromFile ? std::string_view(m_text) : std::string_view();
}

void CMessage::Log(const std::string& text) const
{
    m_log.WriteOldLogEntry(LogLevelNormal, LogKindSend, text);
}

int CMessage::LoadFromFile(const std::string& path)
{
    CHiResTimer timer;
    timer.Start();
    auto logTime = [&] {
        timer.Stop();
        char line[64];
        std::snprintf(line, sizeof line, "LoadFromFile time: %fs", timer.GetElapsedSeconds());
        Log(line);
    };
    // Reset runs before the open, so a failed load leaves an empty message.
    Reset();

    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        Log("CMessage Open mail file " + path + "  failed " + CUtility::GetErrorText(errno) + ":");
        logTime();
        return -1;
    }
    m_strFilePath = path;
    if (const int error = ReadWholeFile(file.Get(), m_text); error != 0) {
        Log("CMessage read mail file " + path + "  failed " + CUtility::GetErrorText(error) + ":");
        m_text.clear();
        logTime();
        return -1;
    }
    m_bTextFromFile = true;
    m_nSize = static_cast<int>(m_text.size());
    // ParseText must come first: FillListedHeaders and RebuildHeaderText read the root part it
    // builds.
    ParseText();
    FillListedHeaders(true);
    RebuildHeaderText();

    m_strSubject = CUtility::DecodeHeaderText(RootValue(HeaderSubject));
    m_strTo = CUtility::DecodeHeaderText(RootValue(HeaderTo));
    m_strFrom = CUtility::DecodeHeaderText(RootValue(HeaderFrom));
    if (m_strFrom.empty())
        m_strFrom = CUtility::DecodeHeaderText(RootValue(HeaderXSender));
    m_strMessageID = RootValue(HeaderMessageId);
    m_strContentType = RootValue(HeaderContentType);
    m_strReplyTo = RootValue(HeaderReplyTo);
    m_strReturnPath = RootValue(HeaderReturnPath);
    // A file with none of these five headers is rejected. Its text and parsed part stay loaded.
    if (m_strSubject.empty() && m_strFrom.empty() && m_strContentType.empty() && m_strReturnPath.empty() &&
        m_strTo.empty()) {
        Log("CMessage read mail file " + path + "  Invalid email all fields empty ");
        return -1;
    }
    CUtility::Utf8ToAnsi(RootValue(HeaderTelmoraAntispam), m_strTelmoraAntispam);
    m_strDomainKeySignature = RootValue(HeaderDomainKeySignature);
    m_strDate = FormatDateText(ParseMailDate(RootValue(HeaderDate)));
    logTime();
    return 0;
}

int CMessage::LoadFromString(std::string_view text)
{
    Reset();
    // The text is cut at the first NUL byte, so anything after an embedded NUL is ignored.
    text = text.substr(0, text.find('\0'));
    m_text.assign(text);
    m_nSize = static_cast<int>(m_text.size());
    ParseText();
    FillListedHeaders(false);
    m_strSubject = CUtility::DecodeHeaderText(RootValue(HeaderSubject));
    m_strTo = CUtility::DecodeHeaderText(RootValue(HeaderTo));
    m_strFrom = CUtility::DecodeHeaderText(RootValue(HeaderFrom));
    m_strMessageID = RootValue(HeaderMessageId);
    m_strContentType = RootValue(HeaderContentType);
    m_strTelmoraRcpt = RootValue(HeaderTelmoraRcpt);
    CUtility::Utf8ToAnsi(RootValue(HeaderTelmoraAntispam), m_strTelmoraAntispam);
    m_strDomainKeySignature = RootValue(HeaderDomainKeySignature);
    m_strDate = FormatDateText(ParseMailDate(RootValue(HeaderDate)));
    // Returns 1 on every input, unlike LoadFromFile's 0 on success.
    return 1;
}

void CMessage::ParseText()
{
    m_pRootPart = std::make_unique<_MimePart>();
    m_pRootPart->Parse(m_text);
}

std::string CMessage::RootValue(uint16_t type) const
{
    const _MimeHeaderLine* line = m_pRootPart ? m_pRootPart->FindHeader(type) : nullptr;
    return line ? line->value : std::string();
}

void CMessage::FillListedHeaders(bool fromFile)
{
    // Requires ParseText to have run, because m_pRootPart is dereferenced without a check.
    for (const _MimeHeaderLine& line : m_pRootPart->m_headerLines) {
        if (fromFile ? IsOmittedFromFileList(line.type) : IsOmittedFromTextList(line.type))
            continue;
        // A fetched header carries no configuration context: every listed line counts.
        const int preparsed = fromFile ? m_config.IsPreparsedHeader(line.name) : 1;
        m_headers.push_back({line.value, line.name, preparsed, 0, line.type});
    }
    m_nHeaderCount = static_cast<int>(m_headers.size());
}

void CMessage::RebuildHeaderText()
{
    for (const _MimeHeaderLine& line : m_pRootPart->m_headerLines)
        m_strHeaderText += FoldHeaderLine(line.name, line.value);
}

}  // namespace kvSpamScanFramework
