#include "net/CWSocketException.h"

#include <cerrno>

#include "logging/CLogging.h"
#include "util/CUtility.h"

namespace kvEmailFramework {

CWSocketException::CWSocketException(int errorCode, std::string detail)
    : std::runtime_error(detail.empty() ? CUtility::GetErrorText(errorCode) : detail), m_nError(errorCode),
      m_detail(std::move(detail))
{
}

std::string CWSocketException::GetErrorText() const
{
    return m_detail.empty() ? CUtility::GetErrorText(m_nError) : m_detail;
}

void ThrowWSocketException(int errorCode, int logKind, const CLogging* log, std::string detail)
{
    const int code = errorCode == 0 ? EIO : errorCode;
    CWSocketException exception(code, std::move(detail));
    if (log != nullptr)
        log->WriteOldLogEntry(LogLevelError, logKind != LogKindReceive ? LogKindSend : LogKindReceive,
                              "Warning: throwing CSocketException for error " + exception.GetErrorText() + "\n");
    throw exception;
}

}  // namespace kvEmailFramework
