/*
 * Checks that ThrowWSocketException throws a CWSocketException holding the code it was passed,
 * whatever errno says at the time, and that a code of 0 becomes EIO.
 */
#include "net/CWSocketException.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using kvEmailFramework::CWSocketException;
using kvEmailFramework::ThrowWSocketException;

int ErrorThrownFor(int code)
{
    try {
        ThrowWSocketException(code, 0, nullptr);
    } catch (const CWSocketException& failure) {
        return failure.ErrorCode();
    }
    // Reached only if nothing was thrown; -1 is no errno value, so the check then fails.
    return -1;
}

TEST(ThrowWSocketException, CarriesTheErrorTakenAtTheFailureNotALaterErrno)
{
    errno = EACCES;  // a later call failed for another reason
    EXPECT_EQ(ErrorThrownFor(ECONNREFUSED), ECONNREFUSED);
    errno = EACCES;
    EXPECT_EQ(ErrorThrownFor(0), EIO);
}

}  // namespace
