/*
 * Tests CIniFile reading: section and key lookup in any letter case, the index lookups FindSection
 * and FindKey, and the size Load returns. A file without section headers still yields one unnamed
 * section. The fixture writes each file in binary so CRLF endings reach the parser.
 */
#include "util/CIniFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/TempDir.h"

namespace {

class CIniFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text)
    {
        const auto path = m_dir.Path() / "updates.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(CIniFileTest, ReadsUpdateListWithCrLfAndComments)
{
    // The ';' line is a comment, blanks around '=' are trimmed, and a value keeps any later '='.
    // Of the two sections named file1 in different cases, lookups use the first.
    const CIniFile ini(Write("; list of updates\r\n[UPDATES]\r\nnum = 2\r\n\r\n[File1]\r\nname=sorvane10\r\n"
                             "url=/dwnld/a=b\r\n[file1]\r\nname=second\r\n"));

    EXPECT_EQ(ini.GetValue("updates", "NUM"), "2");
    EXPECT_EQ(ini.GetValue("FILE1", "url"), "/dwnld/a=b");
    EXPECT_EQ(ini.GetValue("file1", "name"), "sorvane10");  // the first of two sections wins
    EXPECT_EQ(ini.GetValue("File2", "name"), "");
    EXPECT_EQ(ini.GetValue("UPDATES", "missing"), "");
    // Sections are numbered from 0 in file order, so UPDATES is 0 and the first file1 is 1. Inside
    // it url is key 1 after name, and a section index past the end gives -1.
    EXPECT_EQ(ini.FindSection("FILE1"), 1);
    EXPECT_EQ(ini.FindKey("url", 1), 1);
    EXPECT_EQ(ini.FindKey("url", 7), -1);
    EXPECT_EQ(ini.m_changed, 0);
}

TEST_F(CIniFileTest, LoadReturnsSizeOfLastSection)
{
    CIniFile ini;
    EXPECT_EQ(ini.LoadFile(), 0);  // no path yet
    // "a=1\0" and "bc=22\0" as the section buffer held them.
    EXPECT_EQ(ini.Load(Write("[s]\na=1\nbc=22\n")), 4 + 6);
    EXPECT_EQ(ini.GetValue("s", "bc"), "22");
}

// A file without sections, and a missing one, still has one section: empty, with an empty name.
TEST_F(CIniFileTest, FileWithoutSectionsHasOneEmptyNamedSection)
{
    const struct {
        const char* label;
        bool exists;
        const char* text;
    } cases[] = {{"missing", false, ""}, {"empty", true, ""}, {"entries only", true, "num=2\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CIniFile ini;
        // Whether the file is missing, empty or holds only entries before any header, Load returns
        // 0 and those entries are not kept.
        EXPECT_EQ(ini.Load(c.exists ? Write(c.text) : (m_dir.Path() / "none.txt").string()), 0);
        ASSERT_EQ(ini.Sections().size(), 1u);
        EXPECT_EQ(ini.Sections()[0].name, "");
        EXPECT_TRUE(ini.Sections()[0].entries.empty());
        EXPECT_EQ(ini.FindSection(""), 0);
        EXPECT_EQ(ini.GetValue("UPDATES", "num"), "");
        EXPECT_EQ(ini.GetValue("", "num"), "");
    }
}
