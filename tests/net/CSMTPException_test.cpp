#include "net/CSMTPException.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

int SystemCodeThrownFor(int code)
{
    try {
        ThrowSMTPException(kSMTPFacilitySystem, code, "file.bin");
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.Facility(), kSMTPFacilitySystem);
        return failure.Code();
    }
    return -1;
}

TEST(ThrowSMTPException, CarriesTheErrorTakenAtTheFailureNotALaterErrno)
{
    errno = EACCES;  // a later call failed for another reason
    EXPECT_EQ(SystemCodeThrownFor(ENOENT), ENOENT);
    errno = EACCES;
    EXPECT_EQ(SystemCodeThrownFor(0), EIO);
}

}  // namespace
