// CWSocketException: a failure of the socket layer (resolution, connect, send, receive,
// time-out). Carries the system error code (errno values; ETIMEDOUT for a wait that ran out)
// and, where the system code alone says too little, a detail text. Thrown by value.
#pragma once

#include <stdexcept>
#include <string>

class CLogging;

namespace kvEmailFramework {

class CWSocketException : public std::runtime_error {
public:
    explicit CWSocketException(int errorCode, std::string detail = {});

    int ErrorCode() const { return m_nError; }
    // The detail text when there is one, else the system's text of the error code.
    std::string GetErrorText() const;

private:
    int m_nError;
    std::string m_detail;
};

// Logs "Warning: throwing CSocketException for error %s" at level 2 to the send log when
// `logKind` is not 0, else to the receive log, then throws. `errorCode` is the error taken when the failure
// happened (a later errno may belong to another call); 0 becomes EIO.
// `log` may be null (nothing is logged).
// Throws: CWSocketException, always.
[[noreturn]] void ThrowWSocketException(int errorCode, int logKind, const CLogging* log,
                                        std::string detail = {});

}  // namespace kvEmailFramework
