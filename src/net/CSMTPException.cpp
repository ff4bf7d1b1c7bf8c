#include "net/CSMTPException.h"

#include <cerrno>

#include "net/CPOP3Exception.h"

CSMTPException::CSMTPException(std::int32_t resultCode, std::string response)
    : std::runtime_error(FormatMailErrorMessage(resultCode, response)), m_hr(resultCode),
      m_strResponse(std::move(response))
{
}

std::string CSMTPException::GetErrorMessage() const { return FormatMailErrorMessage(m_hr, m_strResponse); }

void ThrowSMTPException(int facility, int code, const std::string& response)
{
    throw CSMTPException(MakeSMTPResultCode(facility, code != 0 || facility != kSMTPFacilitySystem ? code : EIO), response);
}

void ThrowSMTPExceptionHr(std::int32_t resultCode, const std::string& response)
{
    throw CSMTPException(resultCode, response);
}
