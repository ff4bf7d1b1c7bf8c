#include "mime/AttachmentName.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"

#include <string>

using namespace kvSpamScanFramework;

namespace {

struct NameCase {
    const char* label;
    std::string raw;
    std::string clean;
};

class CleanAttachmentNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CleanAttachmentNameTest, GivesOneSafeNameComponent)
{
    const std::string clean = CleanAttachmentName(GetParam().raw);
    EXPECT_EQ(clean, GetParam().clean);
    EXPECT_LE(clean.size(), 255u);
    EXPECT_EQ(clean.find_first_of(std::string("/\\\0", 3)), std::string::npos);
    EXPECT_EQ(clean.find(".."), std::string::npos);
    EXPECT_NE(clean.front(), '.');
}

INSTANTIATE_TEST_SUITE_P(
    Names, CleanAttachmentNameTest,
    ::testing::Values(
        NameCase{"Plain", "report.pdf", "report.pdf"},
        NameCase{"ParentFolder", "../x.exe", "x.exe"},
        NameCase{"WindowsTraversal", "..\\..\\win.ini", "win.ini"},
        NameCase{"AbsolutePath", "/etc/passwd", "passwd"},
        NameCase{"NulAndControlCharacters", std::string("a\0b\x01" "c\x7f.exe", 10), "a_b_c_.exe"},
        NameCase{"DotsInside", "a..b.pdf", "a_b.pdf"},
        NameCase{"LeadingDotsAndBlanks", " . .hidden", "hidden"},
        NameCase{"OnlyDots", "..", "_"},
        NameCase{"Empty", "", "attachment"},
        NameCase{"EndsWithSlash", "folder/", "attachment"},
        NameCase{"TooLong", std::string(300, 'a'), std::string(255, 'a')},
        // The cut never splits a UTF-8 sequence: the two bytes of the umlaut would end at 256.
        NameCase{"TooLongUtf8", std::string(254, 'a') + "\xc3\xbc", std::string(254, 'a')},
        // A long name keeps its extension, so it cannot slip past the blocked types.
        NameCase{"TooLongKeepsTheExtension", std::string(300, 'a') + ".exe", std::string(251, 'a') + ".exe"},
        NameCase{"CutBeforeADot", std::string(250, 'a') + ".b" + std::string(50, 'c') + ".exe",
                 std::string(250, 'a') + ".exe"},
        NameCase{"Utf8Kept", "Pr\xc3\xbc" "fung.pdf", "Pr\xc3\xbc" "fung.pdf"},
        NameCase{"BlanksShowAsUnderscores", "Rechnung M\xc3\xa4rz 2.exe", "Rechnung_M\xc3\xa4rz_2.exe"},
        // Right-to-left override, isolates and marks could show "photo<RLO>gpj.exe" as "photoexe.jpg".
        NameCase{"BidiControlsShowAsUnderscores",
                 "a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xd8\x9c" "d\xe2\x80\xaa" "e\xe2\x80\xae" "f\xe2\x81\xa6" "g\xe2\x81\xa9.exe",
                 "a_b_c_d_e_f_g_.exe"},
        NameCase{"OtherFormatCharactersStay", "a\xe2\x80\x8d" "b\xe2\x80\xaf.pdf", "a\xe2\x80\x8d" "b\xe2\x80\xaf.pdf"},
        // Bytes that continue no character are no character to keep whole: the cut stays at
        // the limit instead of walking back to an empty or hidden name.
        NameCase{"OnlyContinuationBytes", std::string(300, '\x80'), std::string(255, '\x80')},
        NameCase{"ContinuationBytesBeforeTheExtension", std::string(300, '\x80') + ".exe",
                 std::string(251, '\x80') + ".exe"},
        NameCase{"FourByteCharacterAtTheLimit", std::string(253, 'a') + "\xf0\x9f\x93\x8e",
                 std::string(253, 'a')}),
    testsupport::ByLabel());

TEST(AttachmentNameTest, ExtensionIsTheTextAfterTheLastDot)
{
    EXPECT_EQ(AttachmentExtension("report.pdf"), "pdf");
    // A second extension cannot hide the type the file opens as.
    EXPECT_EQ(AttachmentExtension("invoice.pdf.exe"), "exe");
    EXPECT_EQ(AttachmentExtension("a.pdf;"), "pdf");
    EXPECT_EQ(AttachmentExtension("noextension"), "noextension");
}

TEST(AttachmentNameTest, NumberedNameGoesBeforeTheExtension)
{
    EXPECT_EQ(NumberedName("report.pdf", 2), "report_2.pdf");
    EXPECT_EQ(NumberedName("a.tar.gz", 3), "a.tar_3.gz");
    EXPECT_EQ(NumberedName("noextension", 2), "noextension_2");
}

}  // namespace
