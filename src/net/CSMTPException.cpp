/*
 * Constructs and throws CSMTPException, sharing FormatMailErrorMessage and MailErrorClassOf with
 * the mailbox client's error; the short ThrowSMTPException takes the class from the code it
 * builds.
 */
#include "net/CSMTPException.h"

#include <cerrno>

#include "net/CPOP3Exception.h"

// The base is initialized first, so the message is formatted before `response` is moved.
CSMTPException::CSMTPException(std::int32_t resultCode, std::string response, kvEmailFramework::ReplyClass replyClass)
    : std::runtime_error(FormatMailErrorMessage(resultCode, response)), m_hr(resultCode),
      m_strResponse(std::move(response)), m_class(kvEmailFramework::FailureClassOf(replyClass))
{
}

std::string CSMTPException::GetErrorMessage() const { return FormatMailErrorMessage(m_hr, m_strResponse); }

void ThrowSMTPException(int facility, int code, const std::string& response)
{
    ThrowSMTPException(facility, code, response, MailErrorClassOf(MakeSMTPResultCode(facility, code)));
}

void ThrowSMTPException(int facility, int code, const std::string& response, kvEmailFramework::ReplyClass replyClass)
{
    // Facility 7 with code 0 becomes EIO, while facility 4 with code 0 stays 0.
    const int taken = code != 0 || facility != kSMTPFacilitySystem ? code : EIO;
    throw CSMTPException(MakeSMTPResultCode(facility, taken), response, replyClass);
}

void ThrowSMTPExceptionHr(std::int32_t resultCode, const std::string& response, kvEmailFramework::ReplyClass replyClass)
{
    throw CSMTPException(resultCode, response, replyClass);
}
