// CSMTPException: the error of the SMTP client (CSMTPConnection, CSMTPMessage). Holds a result
// code (bit 31 set, facility in bits 16-28, code in bits 0-15) and the text that belongs to the
// failure: the server's last reply, a TLS error text, or nothing. Facility 4: the code is a
// string-table id whose text gets the response for %1 (ids without a text give ""); facility
// 7: the code is a system error (errno). Also carries the class of the reply that caused it
// (ReplyClass.h), so the caller can tell retry from give-up. Thrown by value; the layer above
// catches, logs once.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "net/ReplyClass.h"

constexpr int kSMTPFacilityString = 4;
constexpr int kSMTPFacilitySystem = 7;

// String-table ids of the SMTP client's errors.
enum SMTPErrorId {
    IDS_SMTP_BASE64_DECODE = 545,
    IDS_SMTP_BASE64_ENCODE = 546,
    IDS_SMTP_SSL_CONNECT_FAILED = 550,
    IDS_SMTP_SSL_CREATE_FAILED = 551,
    IDS_SMTP_QENCODE_FAILED = 561,
    IDS_SMTP_QP_FAILED = 562,
    IDS_SMTP_SSL_RECEIVE_FAILED = 563,
    IDS_SMTP_SSL_SEND_FAILED = 564,
    IDS_SMTP_ATTACHMENT_TOO_LARGE = 566,
    IDS_SMTP_UNEXPECTED_NTLM = 574,
    IDS_SMTP_UNEXPECTED_QUIT = 582,
};

constexpr std::int32_t MakeSMTPResultCode(int facility, int code)
{
    return static_cast<std::int32_t>(0x80000000u | ((static_cast<std::uint32_t>(facility) & 0x1FFFu) << 16) |
                                     (static_cast<std::uint32_t>(code) & 0xFFFFu));
}

class CSMTPException : public std::runtime_error {
public:
    // `replyClass` Accepted is taken as PermanentFailure: a failure is never accepted.
    CSMTPException(std::int32_t resultCode, std::string response, kvEmailFramework::ReplyClass replyClass);

    std::int32_t ResultCode() const { return m_hr; }
    int Facility() const { return (static_cast<std::uint32_t>(m_hr) >> 16) & 0x1FFF; }
    int Code() const { return static_cast<std::uint32_t>(m_hr) & 0xFFFF; }
    const std::string& Response() const { return m_strResponse; }
    // Facility 4: the table text with the response for %1 ("" for ids without a text);
    // otherwise the system's text of the code ("" when the system has none).
    std::string GetErrorMessage() const;
    // The server's answer, or the error message when no answer came.
    std::string ResponseOrMessage() const { return m_strResponse.empty() ? GetErrorMessage() : m_strResponse; }
    // Never Accepted.
    kvEmailFramework::ReplyClass Class() const { return m_class; }

private:
    std::int32_t m_hr;
    std::string m_strResponse;
    kvEmailFramework::ReplyClass m_class;
};

// `code` is the error the caller took when the failure happened (a later errno may belong to
// another call); a system code of 0 becomes EIO, so a failure never reads as "Success".
// Without `replyClass` a system error is a TemporaryFailure (local trouble such as a file that
// cannot be read), a string-table error a PermanentFailure.
// Throws: CSMTPException, always.
[[noreturn]] void ThrowSMTPException(int facility, int code, const std::string& response);
[[noreturn]] void ThrowSMTPException(int facility, int code, const std::string& response,
                                      kvEmailFramework::ReplyClass replyClass);
// Throws: CSMTPException with exactly `resultCode`, always.
[[noreturn]] void ThrowSMTPExceptionHr(std::int32_t resultCode, const std::string& response,
                                        kvEmailFramework::ReplyClass replyClass);
