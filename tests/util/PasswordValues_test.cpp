// Passwords hidden where they stand as values (a link's user part, a connection text's password
// field), whatever their length, and the text around them left readable.
#include "util/PasswordValues.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

namespace {

struct ValueCase {
    const char* label;
    const char* text;
    const char* masked;
};

class PasswordValuesTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PasswordValuesTest, HidesPasswordsByWhereTheyStandNeverByTheirLetters)
{
    EXPECT_EQ(util::MaskPasswordValues(GetParam().text), GetParam().masked);
}

const ValueCase kValueCases[] = {
    {"LinkUserPart", "GET http://reader:s3cret@127.0.0.1:1/news.xml: Couldn't connect",
     "GET http://reader:***@127.0.0.1:1/news.xml: Couldn't connect"},
    {"OneLetterLinkPassword", "rss exception on https://u:e@feeds.example/e: e-mail feed",
     "rss exception on https://u:***@feeds.example/e: e-mail feed"},
    {"MariaDbFieldWithEscapes", "db=stats host='h' user='u' password='s3cr\\'et}\\\\x' charset='utf8mb4'",
     "db=stats host='h' user='u' password='***' charset='utf8mb4'"},
    {"OneLetterMariaDbField", "Lost connection to server at 'reading initial communication packet' "
                              "(user='u' password='p')",
     "Lost connection to server at 'reading initial communication packet' (user='u' password='***')"},
    {"OdbcFieldWithDoubledBrace", "DRIVER={FreeTDS};UID={sa};PWD={a}}b;c};Trusted=No;",
     "DRIVER={FreeTDS};UID={sa};PWD={***};Trusted=No;"},
    {"OneLetterOdbcField", "[FreeTDS] Login failed: PWD={a}; a connection error",
     "[FreeTDS] Login failed: PWD={***}; a connection error"},
    {"BareAndDoubleQuotedValues", "Password=p and pwd=\"x y\" done", "Password=*** and pwd=\"***\" done"},
    {"BareOdbcFieldsBesideSemicolons", "PWD=s3cret;UID=sa and UID=sa;PWD=s3cret", "PWD=***;UID=sa and UID=sa;PWD=***"},
    // The shell's working folder in an environment is no password.
    {"WorkingFolderOfAnEnvironmentStays", "HOME=/root\nPWD=/var/lib/sorvane\nenv: PWD=/tmp LANG=C",
     "HOME=/root\nPWD=/var/lib/sorvane\nenv: PWD=/tmp LANG=C"},
    {"ValueCutOffAtTheEnd", "user='u' password='sec", "user='u' password='***"},
    // A driver's report about a password, and words that merely end in one, are no fields.
    {"MentionsOfPasswordsStay", "Access denied for user 'u'@'localhost' (using password: YES); OldPassword=x",
     "Access denied for user 'u'@'localhost' (using password: YES); OldPassword=x"},
    {"EmptyFieldStays", "password='' pwd= ok", "password='' pwd= ok"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PasswordValuesTest, ::testing::ValuesIn(kValueCases), testsupport::ByLabel());

}  // namespace
