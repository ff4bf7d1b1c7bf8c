/*
 * Checks that ReadAttachmentType turns a blocked-attachment type, as an administrator might write
 * it, into a lower-case type and a fault text. White space, stars and dots in front are stripped
 * and letters are lowered. Compound types, lists and characters that are not letters or digits
 * keep their cleaned text but get a fault. IsType must agree with whether the expected fault text
 * is empty.
 */
#include "config/AttachmentType.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kType = "";
constexpr const char* kOneTypeEach = "an entry holds one type; give each type an entry of its own";
constexpr const char* kLetters =
    "a type is the text after the last dot of a file name, written of letters, digits, '-', '_' or '+', such as pdf";

// Fault guarded: types written with dots (".pdf", "*.zip"), as earlier consoles stored them,
// matched no attachment, so every PDF was taken out; "tar.gz" and "*.*" blocked nothing.
TEST(ReadAttachmentType, TakesTypesAsAdminsWriteThemAndSaysHowToMendTheRest)
{
    struct Case {
        const char* written;
        const char* type;
        const char* fault;
    };
    // The expected type is the cleaned text even when there is a fault: "*.TAR.GZ" gives "tar.gz"
    // and a fault, and "*." gives nothing and a fault.
    const Case cases[] = {
        {".pdf", "pdf", kType},
        {"*.zip", "zip", kType},
        {" exe", "exe", kType},
        {"..exe", "exe", kType},
        {"*.PDF", "pdf", kType},
        {"\t.Exe \r\n", "exe", kType},
        {".*.pdf", "pdf", kType},
        {"*..pdf", "pdf", kType},
        {"7z", "7z", kType},
        {"c++", "c++", kType},
        {"tar-gz_2", "tar-gz_2", kType},
        {"\xC3\x84XE", "\xC3\xA4xe", kType},                       // ÄXE: letters of any script
        {"\xE0\xA4\xAA\xE0\xA5\x80", "\xE0\xA4\xAA\xE0\xA5\x80", kType},  // a letter with its vowel sign
        {"tar.gz", "tar.gz", "a type is the text after the last dot of a file name, such as gz"},
        {"*.TAR.GZ", "tar.gz", "a type is the text after the last dot of a file name, such as gz"},
        {"pdf exe", "pdf exe", kOneTypeEach},
        {"exe,bat", "exe,bat", kOneTypeEach},
        {"exe;bat", "exe;bat", kOneTypeEach},
        {"*.*", "*", kLetters},
        {"*", "*", kLetters},
        {"?", "?", kLetters},
        {"ex?", "ex?", kLetters},
        {"a/exe", "a/exe", kLetters},
        {"a\\exe", "a\\exe", kLetters},
        {"exe.", "exe.", kLetters},
        {"", "", kLetters},
        {" . ", "", kLetters},
        {"*.", "", kLetters},
        {"\xFF" "exe", "\xFF" "exe", kLetters},  // not UTF-8
    };
    for (const Case& c : cases) {
        // The rows carry no label, so the trace names the written text in every failure the row
        // produces.
        SCOPED_TRACE(std::string("written \"") + c.written + "\"");
        const AttachmentType read = ReadAttachmentType(c.written);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.fault, c.fault);
        // The fault decides validity: a type counts as usable exactly when no fault text was
        // given.
        EXPECT_EQ(read.IsType(), std::string(c.fault).empty());
    }
}

}  // namespace
