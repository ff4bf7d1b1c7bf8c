/*
 * Turns mail result codes into messages and failure classes, and constructs and throws
 * CPOP3Exception. A code with bit 31 set and facility 4 is a string-table id whose text takes the
 * server response for %1; every other code, a bare errno included, gets the system text of its low
 * 16 bits. The same test gives the class when the caller names none. ThrowPOP3Exception builds the
 * code and may log first, while ThrowPOP3ExceptionHr throws a code it gets unchanged.
 */
#include "net/CPOP3Exception.h"

#include <cstdio>

#include "logging/CLogging.h"
#include "net/CReplyReader.h"
#include "platform/StringTable.h"
#include "util/CUtility.h"

std::string FormatMailErrorMessage(std::int32_t resultCode, const std::string& response)
{
    const auto bits = static_cast<std::uint32_t>(resultCode);
    const int facility = (bits >> 16) & 0x1FFF;
    const int code = bits & 0xFFFF;
    // 0x80040190 gives facility 4 and code 400 (IDS_POP3_GRACEFUL_DISCONNECT); a bare 111 lacks
    // bit 31 and gives the system text of 111.
    if ((bits & 0x80000000u) == 0 || facility != kPOP3FacilityString)
        return CUtility::GetErrorText(code);
    std::string text = platform::LoadString(code);
    const size_t marker = text.find("%1");
    // Only the first %1 is replaced, and the response goes in as it is.
    if (marker != std::string::npos)
        text.replace(marker, 2, response);
    return text;
}

kvEmailFramework::ReplyClass MailErrorClassOf(std::int32_t resultCode)
{
    const auto bits = static_cast<std::uint32_t>(resultCode);
    // This must stay the same test as in FormatMailErrorMessage, or a code's class and its message
    // would disagree.
    const bool fromTable = (bits & 0x80000000u) != 0 && ((bits >> 16) & 0x1FFF) == kPOP3FacilityString;
    return fromTable ? kvEmailFramework::ReplyClass::PermanentFailure : kvEmailFramework::ReplyClass::TemporaryFailure;
}

CPOP3Exception::CPOP3Exception(std::int32_t resultCode, std::string response)
    : CPOP3Exception(resultCode, std::move(response), MailErrorClassOf(resultCode))
{
}

// The base is initialized before the members, so the message is formatted from `response` before
// m_strResponse moves it away.
CPOP3Exception::CPOP3Exception(std::int32_t resultCode, std::string response, kvEmailFramework::ReplyClass replyClass)
    : std::runtime_error(FormatMailErrorMessage(resultCode, response)), m_hr(resultCode),
      m_strResponse(std::move(response)), m_class(kvEmailFramework::FailureClassOf(replyClass))
{
}

void ThrowPOP3Exception(int facility, int code, const std::string& response, const CLogging* log,
                        kvEmailFramework::ReplyClass replyClass)
{
    const std::int32_t resultCode = MakePOP3ResultCode(facility, code);
    if (log != nullptr) {
        char hex[16];
        // The response goes through LoggableText, so its line breaks cannot start log lines of
        // their own.
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(resultCode));
        log->WriteOldLogEntry(LogLevelNormal, LogKindReceive,
                              "Warning: throwing POP3Exception for " + kvEmailFramework::LoggableText(response) + " error " + hex + " -> " +
                                  CUtility::GetErrorText(code) + "\n");
    }
    throw CPOP3Exception(resultCode, response, replyClass);
}

void ThrowPOP3ExceptionHr(std::int32_t resultCode, const std::string& response, kvEmailFramework::ReplyClass replyClass)
{
    throw CPOP3Exception(resultCode, response, replyClass);
}
