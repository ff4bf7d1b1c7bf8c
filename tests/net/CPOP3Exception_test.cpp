/*
 * Checks how a POP3 failure builds its message from its facility and code, carries the server's
 * last response, and picks a reply class that never reads as accepted.
 */
#include "net/CPOP3Exception.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "util/CUtility.h"

using kvEmailFramework::ReplyClass;

TEST(CPOP3Exception, MessagesOfTheFacilities)
{
    // A table string that names an unexpected response gets the last response appended; the 32-bit
    // result code holds facility 4 above code 403 (0x193), with its top bit set.
    const CPOP3Exception login(MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_LOGIN), "-ERR no\r\n");
    EXPECT_EQ(login.GetErrorMessage(), "Unexpected LOGIN response, Last Response: -ERR no\r\n");
    EXPECT_EQ(login.Facility(), 4);
    EXPECT_EQ(login.Code(), 403);
    EXPECT_EQ(static_cast<std::uint32_t>(login.ResultCode()), 0x80040193u);

    // This table string takes no response, so the text handed in, here "x", stays out of the
    // message.
    const CPOP3Exception plain(MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_LIST_RECEIVE_FAILED), "x");
    EXPECT_EQ(plain.GetErrorMessage(), "Failed to receive LIST response");

    const std::string timeout = CUtility::GetErrorText(ETIMEDOUT);
    // A system code reads as the platform's text for that error, whether it is packed with the
    // system facility or passed bare.
    EXPECT_EQ(CPOP3Exception(MakePOP3ResultCode(kPOP3FacilitySystem, ETIMEDOUT), "").GetErrorMessage(), timeout);
    EXPECT_EQ(CPOP3Exception(ETIMEDOUT, "").GetErrorMessage(), timeout);
    // A system code with no known text gives an empty message.
    EXPECT_EQ(CPOP3Exception(MakePOP3ResultCode(kPOP3FacilitySystem, 9999), "").GetErrorMessage(), "");
}

TEST(CPOP3Exception, ThrowCarriesCodeResponseAndClass)
{
    try {
        ThrowPOP3Exception(kPOP3FacilityString, IDS_POP3_UNEXPECTED_DELE, "-ERR [IN-USE] busy", nullptr,
                           ReplyClass::TemporaryFailure);
        FAIL() << "ThrowPOP3Exception returned";
    } catch (const CPOP3Exception& failure) {
        EXPECT_EQ(failure.Code(), IDS_POP3_UNEXPECTED_DELE);
        EXPECT_EQ(failure.Response(), "-ERR [IN-USE] busy");
        EXPECT_STREQ(failure.what(), "Unexpected DELE response, Last Response: -ERR [IN-USE] busy");
        EXPECT_EQ(failure.Class(), ReplyClass::TemporaryFailure);
    }
}

// A failure handed up never reads as accepted, and one raised without a reply to judge takes
// the class its code implies: a system error is local trouble, a table error a refusal.
TEST(CPOP3Exception, ClassOfAFailureIsNeverAccepted)
{
    // The Accepted class passed in is overridden: a failure built on a positive reply still counts
    // as permanent.
    EXPECT_EQ(CPOP3Exception(MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_STAT), "+OK x",
                             ReplyClass::Accepted)
                  .Class(),
              ReplyClass::PermanentFailure);
    EXPECT_EQ(CPOP3Exception(ETIMEDOUT, "").Class(), ReplyClass::TemporaryFailure);
    EXPECT_EQ(CPOP3Exception(MakePOP3ResultCode(kPOP3FacilitySystem, ECONNRESET), "").Class(),
              ReplyClass::TemporaryFailure);
    EXPECT_EQ(CPOP3Exception(MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_LOGIN), "").Class(),
              ReplyClass::PermanentFailure);
}
