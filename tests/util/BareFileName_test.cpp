/*
 * BareFileName keeps only the part after the last '/' or '\', and turns each dot pair (read from
 * the left) and each control byte into '_'. It drops a leading blank and dot, and keeps bytes
 * above 127.
 */
#include "util/BareFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BareFileName, Table)
{
    struct Case {
        const char* label;
        std::string name;
        std::string bare;
    };
    const Case cases[] = {
        {"plain", "report.pdf", "report.pdf"},
        {"unix path", "/etc/passwd", "passwd"},
        {"windows path", "C:\\temp\\a.exe", "a.exe"},
        {"mixed separators", "a/b\\c.txt", "c.txt"},
        {"parent pair", "a..b", "a_b"},
        {"three dots pair from the left", "a...b", "a_.b"},
        {"four dots", "a....b", "a__b"},
        {"only dots", "..", "_"},
        {"leading dot and blank", " .hidden", "hidden"},
        {"control characters", std::string("a\0b\x1f" "c\x7f", 6), "a_b_c_"},
        {"nothing left", "dir/", ""},
        {"high bytes kept", "Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\xC3\xBC\xC3\x9F" "e.txt"},
    };
    // Each failure message names its row by label.
    for (const Case& c : cases)
        EXPECT_EQ(util::BareFileName(c.name), c.bare) << c.label;
}

}  // namespace
