/*
 * Loads one mail, from a file or from memory, into CMessage. Reset empties everything but the
 * attachment list. The bytes go into m_text, ParseText builds the part tree over them, and the
 * header list and root values are filled from that tree. The order matters: m_text must hold the
 * bytes before parsing, and FillListedHeaders dereferences the tree without a check. LoadFromFile
 * also rebuilds the folded header text, falls back from From to X-Sender, and rejects a mail whose
 * five main fields are all empty. LoadFromString reads the Telmora rcpt header instead.
 */
#include "mime/CMessage.h"

#include <cstdio>

#include "logging/CLogging.h"
#include "mime/MailDate.h"
#include "mime/MailFile.h"
#include "util/CHiResTimer.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

constexpr size_t kFoldWidth = 70;

// The header types the file load leaves out of the header list.
bool IsOmittedFromFileList(int type)
{
    return type == HeaderTelmoraAntispam || type == HeaderContentType || type == HeaderSubject ||
           type == HeaderDate || type == HeaderMessageId;
}

// Unlike the file list, this list drops untyped lines but keeps Subject, Date and Message-ID.
bool IsOmittedFromTextList(int type)
{
    return type == HeaderOther || type == HeaderContentType || type == HeaderTelmoraAntispam;
}

}  // namespace

// Only the value counts toward the width, not the name. For example, a 100-character value with
// its last space within the limit at index 60 gives a 60-character line, then CR LF TAB, then the
// remaining 39 characters. A value with no such space, or with the space at index 0 or 1, stays
// unbroken from there on.
std::string FoldHeaderLine(std::string_view name, std::string_view value)
{
    std::string line(name);
    line += ": ";
    while (value.size() > kFoldWidth) {
        const size_t blank = value.rfind(' ', kFoldWidth - 1);
        if (blank == std::string_view::npos || blank < 2)
            break;
        line.append(value.substr(0, blank)).append("\r\n\t");
        value.remove_prefix(blank + 1);
    }
    line.append(value).append("\r\n");
    return line;
}

CMessage::CMessage(std::vector<std::string> preparsedHeaders, const CLogging& log)
    : m_preparsedHeaders(std::move(preparsedHeaders)), m_log(log)
{
}

CMessage::~CMessage() = default;

void CMessage::Reset()
{
    m_destinations.clear();
    m_headers.clear();
    m_nHeaderCount = 0;
    m_pRootPart.reset();
    m_text.clear();
    // Frees the buffer of a large mail, not just its contents.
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

// Empty after LoadFromString even though m_text holds that text.
std::string_view CMessage::MailText() const
{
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
    Reset();

    platform::Result<MailFile> file = MailFile::Open(path);
    if (!file) {
        Log("CMessage Open mail file " + path + "  failed " + file.Error().text + ":");
        logTime();
        return -1;
    }
    m_strFilePath = path;
    platform::Result<std::string> bytes = file.Value().ReadAll();
    if (!bytes) {
        Log("CMessage read mail file " + path + "  failed " + bytes.Error().text + ":");
        logTime();
        return -1;
    }
    // Moves the bytes out instead of copying a whole mail.
    m_text = std::move(bytes).Value();
    m_bTextFromFile = true;
    m_nSize = static_cast<int>(m_text.size());
    ParseText();
    // `true` marks only lines whose names are among the pre-parsed headers.
    FillListedHeaders(true);
    RebuildHeaderText();

    m_strSubject = CUtility::DecodeHeaderText(RootValue(HeaderSubject));
    m_strTo = CUtility::DecodeHeaderText(RootValue(HeaderTo));
    m_strFrom = CUtility::DecodeHeaderText(RootValue(HeaderFrom));
    // A mail without From still counts as having a sender when X-Sender is present.
    if (m_strFrom.empty())
        m_strFrom = CUtility::DecodeHeaderText(RootValue(HeaderXSender));
    m_strMessageID = RootValue(HeaderMessageId);
    m_strContentType = RootValue(HeaderContentType);
    m_strReplyTo = RootValue(HeaderReplyTo);
    m_strReturnPath = RootValue(HeaderReturnPath);
    // The mail is rejected with its bytes, tree and header lists already filled, and without the
    // timing line.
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
    // With no NUL, find gives npos and substr keeps the whole text.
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
    // Always 1; unlike LoadFromFile, no fields are checked.
    return 1;
}

void CMessage::ParseText()
{
    m_pRootPart = std::make_unique<_MimePart>();
    m_pRootPart->Parse(m_text);
}

// Empty when there is no tree or no header of that type, so callers need not test for either.
std::string CMessage::RootValue(uint16_t type) const
{
    const _MimeHeaderLine* line = m_pRootPart ? m_pRootPart->FindHeader(type) : nullptr;
    return line ? line->value : std::string();
}

void CMessage::FillListedHeaders(bool fromFile)
{
    for (const _MimeHeaderLine& line : m_pRootPart->m_headerLines) {
        if (fromFile ? IsOmittedFromFileList(line.type) : IsOmittedFromTextList(line.type))
            continue;
        // A fetched header carries no configuration context: every listed line counts.
        const int preparsed = !fromFile || util::ContainsNoCase(m_preparsedHeaders, line.name) ? 1 : 0;
        m_headers.push_back({line.value, line.name, preparsed, 0, line.type});
    }
    m_nHeaderCount = static_cast<int>(m_headers.size());
}

void CMessage::RebuildHeaderText()
{
    // Appends, so it relies on Reset having emptied the text first.
    for (const _MimeHeaderLine& line : m_pRootPart->m_headerLines)
        m_strHeaderText += FoldHeaderLine(line.name, line.value);
}

}  // namespace kvSpamScanFramework
