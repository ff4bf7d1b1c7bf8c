// kvSpamScanFramework::CMessage: the parsed form of one mail, read from a stored mail file
// or from a text in memory (a fetched header, a mail shown in the console). It owns a copy of
// the mail bytes, never changes them, and owns the MIME part tree parsed from them, the
// typed header list, the values the rest of the system reads (decoded Subject, From and To,
// Message-ID, Content-Type, Return-Path, Reply-To, date text, product headers), the header
// block rebuilt as folded text, and two lists other code fills: the destinations chosen by
// recipient determination and the attachments taken out by the attachment extraction.
//
// Results keep the established values: LoadFromFile gives 0 when the mail was read and is
// valid, -1 otherwise (with a log line at level 1 to the send log); LoadFromString gives 1.
// Nothing throws except std::bad_alloc. One thread at a time; not copyable.
//
// Every load starts from an empty object except for the attachment list: the extraction fills
// it before the delivery loads the mail, and the delivery reads it afterwards.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/MimePart.h"

class CLogging;

namespace kvSpamScanFramework {

// One element of the header list. The order of the fields is the one the list's readers use.
struct _MessageHeader {
    std::string value;
    std::string name;
    int preparsed = 0;  // the name is one of the pre-parsed headers the parsed mail was given
    int reserved = 0;
    int type = HeaderOther;
};

// One destination, appended by recipient determination; delivery reads only the address.
struct _MessageDestinations {
    std::string address;
    std::string kind = "email";
    int reserved = -1;
    int memberIndex = -1;  // the matching member of the account, or -1
    int unused = 0;
};

// One attachment taken out by the attachment extraction.
struct _MsgAttachment {
    std::string name;       // the file's name in the Attachments folder after "<mail id>_"
    std::string extension;  // as written in the attachment's name
    std::string reserved;   // always empty
    int unused = 0;
    int extracted = 1;
};

class CMessage {
public:
    // `preparsedHeaders`: the names of the enabled entries of the configured pre-parsed header
    // list; a header line of a mail file whose name is among them (ignoring case) is marked.
    CMessage(std::vector<std::string> preparsedHeaders, const CLogging& log);
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;
    virtual ~CMessage();

    // Frees the part tree and the mail bytes and empties every value a load fills; the
    // attachment list stays.
    void Reset();
    int LoadFromFile(const std::string& path);
    // Parses the text up to its first NUL, if any.
    int LoadFromString(std::string_view text);

    // The bytes of the mail loaded from a file (empty after LoadFromString), unchanged.
    std::string_view MailText() const;

    int m_nSize = 0;
    std::string m_strHeaderText;  // the root header lines rebuilt and folded; LoadFromFile only
    std::unique_ptr<_MimePart> m_pRootPart;
    std::string m_strReturnPath;
    std::string m_strReplyTo;
    std::string m_strFilePath;
    std::string m_strTo;    // decoded
    std::string m_strFrom;  // decoded
    std::string m_strContentType;
    std::string m_strMessageID;
    std::string m_strSubject;  // decoded
    std::string m_strDate;     // "year-month-day hour:minute:second"
    std::string m_strTelmoraRcpt;  // LoadFromString only
    std::string m_strTelmoraAntispam;
    std::string m_strDomainKeySignature;
    std::list<_MessageHeader> m_headers;
    int m_nHeaderCount = 0;
    std::vector<_MessageDestinations> m_destinations;
    std::vector<_MsgAttachment> m_attachments;

private:
    void ClearValues();
    void ParseText();
    std::string RootValue(uint16_t type) const;
    void FillListedHeaders(bool fromFile);
    void RebuildHeaderText();
    void Log(const std::string& text) const;

    const std::vector<std::string> m_preparsedHeaders;
    const CLogging& m_log;
    std::string m_text;  // the parsed bytes; the part tree points into it
    bool m_bTextFromFile = false;
};

// One header line as the rebuilt header text holds it: "name: value" folded at blanks so that
// lines stay within 70 characters where the value allows, ending with CR LF.
std::string FoldHeaderLine(std::string_view name, std::string_view value);

}  // namespace kvSpamScanFramework
