/*
 * Checks that an SMTP failure keeps the error code it was thrown with rather than the current
 * errno, and the reply class it is given or that its facility implies.
 */
#include "net/CSMTPException.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Throws a system-facility failure for code and returns the code it carries; -1 if nothing was
// thrown, which no expectation accepts.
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
    // A zero code, with no error to report, is carried as EIO, not as the stale EACCES.
    EXPECT_EQ(SystemCodeThrownFor(0), EIO);
}

TEST(ThrowSMTPException, CarriesTheClassGivenOrTheOneItsCodeImplies)
{
    using kvEmailFramework::ReplyClass;
    struct Case {
        const char* label;
        int facility;
        int code;
        std::optional<ReplyClass> given;
        ReplyClass expected;
    };
    const Case cases[] = {
        {"unreadable attachment", kSMTPFacilitySystem, ENOENT, std::nullopt, ReplyClass::TemporaryFailure},
        {"attachment too large", kSMTPFacilityString, IDS_SMTP_ATTACHMENT_TOO_LARGE, std::nullopt,
         ReplyClass::PermanentFailure},
        {"socket error in a session", kSMTPFacilitySystem, ECONNRESET, ReplyClass::BrokenConnection,
         ReplyClass::BrokenConnection},
        {"QUIT answered 421", kSMTPFacilityString, IDS_SMTP_UNEXPECTED_QUIT, ReplyClass::TemporaryFailure,
         ReplyClass::TemporaryFailure},
        {"positive reply a step cannot use", kSMTPFacilityString, IDS_SMTP_UNEXPECTED_NTLM, ReplyClass::Accepted,
         ReplyClass::PermanentFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // The second throw runs only when the first returns, so each case throws once.
            if (c.given)
                ThrowSMTPException(c.facility, c.code, "text", *c.given);
            ThrowSMTPException(c.facility, c.code, "text");
            // ADD_FAILURE rather than FAIL, so one bad case does not end the loop before the rest
            // have run.
            ADD_FAILURE() << "ThrowSMTPException returned";
        } catch (const CSMTPException& failure) {
            EXPECT_EQ(failure.Class(), c.expected);
            EXPECT_EQ(failure.Code(), c.code);
        }
    }
}

}  // namespace
