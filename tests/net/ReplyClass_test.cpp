/*
 * Table tests of the reply classifiers for SMTP codes, POP3 status lines and IMAP status texts,
 * each sorting a reply into accepted, temporary failure, permanent failure or broken connection.
 */
#include "net/ReplyClass.h"

#include <gtest/gtest.h>

#include <string>

using kvEmailFramework::ClassifyImapReply;
using kvEmailFramework::ClassifyPop3Reply;
using kvEmailFramework::ClassifySmtpReply;
using kvEmailFramework::ReplyClass;

namespace {

constexpr ReplyClass kAccepted = ReplyClass::Accepted;
constexpr ReplyClass kTemporary = ReplyClass::TemporaryFailure;
constexpr ReplyClass kPermanent = ReplyClass::PermanentFailure;
constexpr ReplyClass kBroken = ReplyClass::BrokenConnection;

}  // namespace

TEST(ClassifySmtpReply, CodeAloneAndAgainstTheCodesAStepWaitsFor)
{
    // One SMTP reply: its code, the codes the step waits for, the class of the code alone and its
    // class against those expected codes.
    struct Case {
        const char* label;
        int code;
        std::initializer_list<int> expected;
        ReplyClass byCode;
        ReplyClass forStep;
    };
    // By code alone 200 to 399 is accepted, 4xx temporary, 5xx permanent and anything outside 200
    // to 599 broken; against a step's codes an accepted code that is not listed turns permanent,
    // while 4xx, 5xx and broken keep their class.
    const Case cases[] = {
        {"greeting", 220, {220}, kAccepted, kAccepted},
        {"DATA go-ahead", 354, {354}, kAccepted, kAccepted},
        {"recipient forwarded", 251, {250, 251}, kAccepted, kAccepted},
        {"250 where DATA wants 354", 250, {354}, kAccepted, kPermanent},
        {"334 where AUTH wants 235", 334, {235}, kAccepted, kPermanent},
        {"first 2xx code", 200, {250}, kAccepted, kPermanent},
        {"mailbox busy", 450, {250}, kTemporary, kTemporary},
        {"service closing", 421, {220}, kTemporary, kTemporary},
        {"highest 4xx", 499, {250}, kTemporary, kTemporary},
        {"refused", 550, {250}, kPermanent, kPermanent},
        {"unknown command", 500, {221}, kPermanent, kPermanent},
        {"highest 5xx", 599, {250}, kPermanent, kPermanent},
        {"no parsable reply", 0, {250}, kBroken, kBroken},
        {"below 2xx", 199, {250}, kBroken, kBroken},
        {"above 5xx", 600, {250}, kBroken, kBroken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ClassifySmtpReply(c.code), c.byCode);
        // Both overloads are checked on each row, so a row pins the class of the code alone and of
        // the code in its step.
        EXPECT_EQ(ClassifySmtpReply(c.code, c.expected), c.forStep);
    }
}

TEST(ClassifyPop3Reply, StatusLinesAndResponseCodes)
{
    // POP3: only an exact "+OK" start is accepted; "-ERR" is permanent unless a bracketed IN-USE
    // or SYS/TEMP in any letter case directly follows it, which makes it temporary; a code later
    // in the text or without its closing bracket does not count; an empty or bare CRLF line is
    // broken.
    const std::pair<std::string, ReplyClass> cases[] = {
        {"+OK 2 320\r\n", kAccepted},
        {"+OK", kAccepted},
        {"-ERR no such message\r\n", kPermanent},
        {"-ERR [AUTH] Authentication failed.\r\n", kPermanent},
        {"-ERR [SYS/PERM] mailbox damaged\r\n", kPermanent},
        {"-ERR [IN-USE] Mailbox locked by another session\r\n", kTemporary},
        {"-ERR [SYS/TEMP] try again later\r\n", kTemporary},
        {"-ERR [sys/temp] lower case\r\n", kTemporary},
        {"-ERR [IN-USE]", kTemporary},
        {"-ERR IN-USE without brackets\r\n", kPermanent},
        {"-ERR text then [IN-USE]\r\n", kPermanent},
        {"-ERR [IN-USE\r\n", kPermanent},
        {"+ok lower case is not POP3\r\n", kPermanent},
        {"* OK an IMAP greeting\r\n", kPermanent},
        {"\r\n", kBroken},
        {"", kBroken},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ClassifyPop3Reply(line), expected) << line;
}

TEST(ClassifyImapReply, StatusWordsAndResponseCodes)
{
    // IMAP: the first word decides, in any case and only as a whole word; OK and PREAUTH are
    // accepted, NO is temporary only with UNAVAILABLE, INUSE or LIMIT, BAD stays permanent
    // whatever its code, BYE and an empty text mean a broken connection, and any other word is
    // permanent.
    const std::pair<std::string, ReplyClass> cases[] = {
        {"OK LOGIN completed", kAccepted},
        {"ok lower case", kAccepted},
        {"OK", kAccepted},
        {"PREAUTH logged in already", kAccepted},
        {"NO [AUTHENTICATIONFAILED] Authentication failed.", kPermanent},
        {"no [AUTH] bad", kPermanent},
        {"NO expunge failed", kPermanent},
        {"NO [UNAVAILABLE] Temporary authentication failure.", kTemporary},
        {"NO [INUSE] Mailbox in use", kTemporary},
        {"NO [LIMIT] Too many sessions", kTemporary},
        {"NO [unavailable] lower case", kTemporary},
        {"NO [CANNOT] Not here", kPermanent},
        {"NO [OVERQUOTA] Full", kPermanent},
        {"BAD Error in IMAP command", kPermanent},
        {"BAD [UNAVAILABLE] still bad", kPermanent},
        {"BYE Server shutting down", kBroken},
        {"", kBroken},
        {"OKAY not a status word", kPermanent},
        {"1 EXISTS", kPermanent},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ClassifyImapReply(text), expected) << text;
}
