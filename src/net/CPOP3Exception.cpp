#include "net/CPOP3Exception.h"

#include <cstdio>

#include "logging/CLogging.h"
#include "platform/StringTable.h"
#include "util/CUtility.h"

std::string FormatMailErrorMessage(std::int32_t resultCode, const std::string& response)
{
    const auto bits = static_cast<std::uint32_t>(resultCode);
    const int facility = (bits >> 16) & 0x1FFF;
    const int code = bits & 0xFFFF;
    if ((bits & 0x80000000u) == 0 || facility != kPOP3FacilityString)
        return CUtility::GetErrorText(code);
    std::string text = platform::LoadString(code);
    const size_t marker = text.find("%1");
    if (marker != std::string::npos)
        text.replace(marker, 2, response);
    return text;
}

CPOP3Exception::CPOP3Exception(std::int32_t resultCode, std::string response)
    : std::runtime_error(FormatMailErrorMessage(resultCode, response)), m_hr(resultCode),
      m_strResponse(std::move(response))
{
}

void ThrowPOP3Exception(int facility, int code, const std::string& response, const CLogging* log)
{
    const std::int32_t resultCode = MakePOP3ResultCode(facility, code);
    if (log != nullptr) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(resultCode));
        log->WriteOldLogEntry(LogLevelNormal, LogKindReceive,
                              "Warning: throwing POP3Exception for " + response + " error " + hex + " -> " +
                                  CUtility::GetErrorText(code) + "\n");
    }
    throw CPOP3Exception(resultCode, response);
}

void ThrowPOP3ExceptionHr(std::int32_t resultCode, const std::string& response)
{
    throw CPOP3Exception(resultCode, response);
}
