#include "util/UnicodeCase.h"

#include <gtest/gtest.h>

namespace {

TEST(ToLowerAnyScript, LowerCasesLettersOfEveryScriptAndKeepsTheRest)
{
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"PDF", "pdf"},
        {"7Z-Tar_X+", "7z-tar_x+"},
        {"\xC3\x84XE", "\xC3\xA4xe"},                           // ÄXE
        {"\xD0\x96\xCE\xA3", "\xD0\xB6\xCF\x83"},               // ЖΣ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},               // a Deseret capital, four bytes
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},  // no case: kept
        {"\xC4PDF", "\xC4pdf"},                                 // not UTF-8: ASCII letters only
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::ToLowerAnyScript(c.text), c.lower) << c.text;
}

}  // namespace
