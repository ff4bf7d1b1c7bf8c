// CPOP3Exception: the error of the mailbox client (CPOP3Connection). Holds a result code
// (bit 31 set, facility in bits 16-28, code in bits 0-15) and the server's last response or,
// for errors re-raised by Connect, the error text. Facility 4: the code is a string-table id
// whose text gets the response for %1; facility 7: the code is a system error (errno). A bare
// system error code without facility bits also occurs (failed connects). Also carries the
// class of the reply that caused it (ReplyClass.h), so the caller can tell retry from give-up.
// Thrown by value. The message routine is shared with the SMTP client's error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "net/ReplyClass.h"

class CLogging;

constexpr int kPOP3FacilityString = 4;
constexpr int kPOP3FacilitySystem = 7;

// String-table ids of the mailbox client's errors.
enum POP3ErrorId {
    IDS_POP3_SSL_CONNECT_FAILED = 392,
    IDS_POP3_SSL_CREATE_FAILED = 393,
    IDS_POP3_SSL_SEND_FAILED = 395,
    IDS_POP3_LIST_RECEIVE_FAILED = 396,
    IDS_POP3_RETR_RECEIVE_FAILED = 397,
    IDS_POP3_STAT_RECEIVE_FAILED = 398,
    IDS_POP3_UIDL_RECEIVE_FAILED = 399,
    IDS_POP3_GRACEFUL_DISCONNECT = 400,
    IDS_POP3_UNEXPECTED_DELE = 401,
    IDS_POP3_UNEXPECTED_LIST = 402,
    IDS_POP3_UNEXPECTED_LOGIN = 403,
    IDS_POP3_UNEXPECTED_NOOP = 404,
    IDS_POP3_UNEXPECTED_QUIT = 405,
    IDS_POP3_UNEXPECTED_RETR = 406,
    IDS_POP3_UNEXPECTED_RSET = 407,
    IDS_POP3_UNEXPECTED_STAT = 408,
    IDS_POP3_UNEXPECTED_TOP = 409,
    IDS_POP3_UNEXPECTED_UIDL = 410,
    IDS_POP3_SSL_RECEIVE_FAILED = 411,
};

constexpr std::int32_t MakePOP3ResultCode(int facility, int code)
{
    return static_cast<std::int32_t>(0x80000000u | (static_cast<std::uint32_t>(facility) << 16) |
                                     (static_cast<std::uint32_t>(code) & 0xFFFFu));
}

// The message of a result code: facility 4 formats the string with the response as %1, any
// other facility (or none) gives the system's text of the low 16 bits; "" when there is none.
std::string FormatMailErrorMessage(std::int32_t resultCode, const std::string& response);
// The class of a mail error raised without a reply to judge: a system error is local trouble
// (TemporaryFailure), a string-table error a refusal (PermanentFailure).
kvEmailFramework::ReplyClass MailErrorClassOf(std::int32_t resultCode);

class CPOP3Exception : public std::runtime_error {
public:
    // Without `replyClass`: MailErrorClassOf(resultCode). Accepted is taken as PermanentFailure:
    // a failure is never accepted.
    CPOP3Exception(std::int32_t resultCode, std::string response);
    CPOP3Exception(std::int32_t resultCode, std::string response, kvEmailFramework::ReplyClass replyClass);

    std::int32_t ResultCode() const { return m_hr; }
    int Facility() const { return (static_cast<std::uint32_t>(m_hr) >> 16) & 0x1FFF; }
    int Code() const { return static_cast<std::uint32_t>(m_hr) & 0xFFFF; }
    const std::string& Response() const { return m_strResponse; }
    // See FormatMailErrorMessage.
    std::string GetErrorMessage() const { return FormatMailErrorMessage(m_hr, m_strResponse); }
    // Never Accepted.
    kvEmailFramework::ReplyClass Class() const { return m_class; }

private:
    std::int32_t m_hr;
    std::string m_strResponse;
    kvEmailFramework::ReplyClass m_class;
};

// Logs "Warning: throwing POP3Exception for %s error %08X -> %s" at level 1 to the receive log
// (when `log` is given) and throws.
// Throws: CPOP3Exception, always.
[[noreturn]] void ThrowPOP3Exception(int facility, int code, const std::string& response, const CLogging* log,
                                      kvEmailFramework::ReplyClass replyClass);
// Throws exactly `resultCode`, without a log line.
[[noreturn]] void ThrowPOP3ExceptionHr(std::int32_t resultCode, const std::string& response,
                                        kvEmailFramework::ReplyClass replyClass);
