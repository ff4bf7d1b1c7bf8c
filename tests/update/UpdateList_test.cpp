// The update list and the comparison with the program's own components: which entries are
// read, which are needed, and versions compared number by number.
#include "update/UpdateList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "update/VersionNumber.h"

namespace {

using namespace update;

// MD5 of the one installed component that Read marks entries against. An entry named like the
// program whose digest equals this one, in either letter case, counts as current. That holds even
// with a newer version, as the Md5InOtherCaseIsCurrent row shows.
constexpr const char* kProgramMd5 = "0123456789ABCDEF0123456789ABCDEF";

// Builds one numbered section as the list holds it. An empty md5 leaves the MD5 line out, and
// lineEnd lets a row write CRLF lines. SHA256 is 64 'a's so a test can check it is copied
// unchanged.
std::string Entry(int n, const std::string& fileName, const std::string& md5, const std::string& version,
                  const char* lineEnd = "\n")
{
    std::string text = "[" + std::to_string(n) + "]" + lineEnd;
    text += std::string("Title=Update ") + std::to_string(n) + lineEnd;
    text += "Version=" + version + lineEnd;
    text += "Filename=" + fileName + lineEnd;
    if (!md5.empty())
        text += "MD5=" + md5 + lineEnd;
    text += std::string("SHA256=") + std::string(64, 'a') + lineEnd;
    return text;
}

// Writes the text to a file and reads it through CIniFile and ReadUpdateList. It then marks every
// entry against a single component: the program with kProgramMd5 and version 10.0.1.5.
std::vector<tagINFOVERSION> Read(const std::string& text)
{
    testsupport::TempDir folder;
    const std::string path = folder.Folder() + "updates.txt";
    // Binary mode keeps "\r\n" as written, so the CRLF row reaches the parser unchanged.
    std::ofstream(path, std::ios::binary) << text;
    CIniFile file;
    file.Load(path);
    std::vector<tagINFOVERSION> entries = ReadUpdateList(file);
    tagINFOVERSION program;
    program.strFileName = "sorvane10";
    program.strMD5 = kProgramMd5;
    program.strVersion = "10.0.1.5";
    MarkCurrentEntries(entries, {program});
    return entries;
}

// One table row: the list text and, in read order, the file names kept and their bNeeded flags.
struct ListCase {
    const char* label;
    std::string text;
    std::vector<std::string> names;  // the entries read
    std::vector<int> needed;         // bNeeded of each
};

class UpdateListTable : public testing::TestWithParam<ListCase> {};

TEST_P(UpdateListTable, ReadsAndMarks)
{
    const std::vector<tagINFOVERSION> entries = Read(GetParam().text);
    std::vector<std::string> names;
    std::vector<int> needed;
    // Collecting both columns in read order checks which entries were skipped and the order of the
    // rest, not only how many remain.
    for (const tagINFOVERSION& entry : entries) {
        names.push_back(entry.strFileName);
        needed.push_back(entry.bNeeded);
    }
    EXPECT_EQ(names, GetParam().names);
    EXPECT_EQ(needed, GetParam().needed);
}

// Differs from kProgramMd5, so a package entry with it is never current by digest; plain entries
// still compare by version.
const std::string kOtherMd5 = "ffffffffffffffffffffffffffffffff";

INSTANTIATE_TEST_SUITE_P(
    Lists, UpdateListTable,
    testing::Values(
        ListCase{"NoUpdatesSection", Entry(1, "sorvane10", kOtherMd5, "10.1"), {}, {}},
        ListCase{"NumZero", "[UPDATES]\nnum=0\n" + Entry(1, "sorvane10", kOtherMd5, "10.1"), {}, {}},
        ListCase{"EntryWithoutMd5IsSkipped",
                 "[UPDATES]\nnum=3\n" + Entry(1, "a.dll", kOtherMd5, "1") + Entry(2, "b.dll", "", "1") +
                     Entry(3, "c.dll", kOtherMd5, "1"),
                 {"a.dll", "c.dll"},
                 {1, 1}},
        ListCase{"Md5InOtherCaseIsCurrent",
                 "[UPDATES]\nnum=1\n" + Entry(1, "SORVANE10", "0123456789abcdef0123456789abcdef", "10.2"),
                 {"SORVANE10"},
                 {0}},
        ListCase{"PackageWithOtherMd5AndEqualVersionIsNeeded",
                 "[UPDATES]\nnum=1\n" + Entry(1, "sorvane10", kOtherMd5, "10.0.1.5"), {"sorvane10"}, {1}},
        ListCase{"CrlfListReadsLikeLf",
                 "[UPDATES]\r\nnum=2\r\n" + Entry(1, "x/sorvane10", kProgramMd5, "10.0.1.5", "\r\n") +
                     Entry(2, "rules.xml", kOtherMd5, "1", "\r\n"),
                 {"sorvane10", "rules.xml"},
                 {0, 1}},
        ListCase{"BlanksInFileNameAreDropped", "[UPDATES]\nnum=1\n" + Entry(1, "sorvane10 ", kOtherMd5, "10.9"),
                 {"sorvane10"}, {1}},
        // A plain entry (".xml" in its folder) that names the program compares by version.
        ListCase{"PlainEntryWithEqualVersionIsCurrent",
                 "[UPDATES]\nnum=1\n" + Entry(1, "a.xml/sorvane10", kOtherMd5, "10.0.1.5"), {"sorvane10"}, {0}},
        ListCase{"PlainEntryWithNewerVersionIsNeeded",
                 "[UPDATES]\nnum=1\n" + Entry(1, "a.xml/sorvane10", kOtherMd5, "10.0.15"), {"sorvane10"}, {1}},
        ListCase{"UnknownFileIsNeeded", "[UPDATES]\nnum=1\n" + Entry(1, "tool.dll", kProgramMd5, "1"),
                 {"tool.dll"}, {1}},
        // The file name becomes a file of the working and the program folder: one plain name
        // per '\'-separated part, else the entry is skipped.
        ListCase{"ParentFolderNameIsSkipped",
                 "[UPDATES]\nnum=2\n" + Entry(1, "lists.xml/..", kOtherMd5, "1") + Entry(2, "a.dll", kOtherMd5, "1"),
                 {"a.dll"}, {1}},
        ListCase{"DotNameIsSkipped", "[UPDATES]\nnum=1\n" + Entry(1, "lists.xml/.", kOtherMd5, "1"), {}, {}},
        ListCase{"ParentFolderPartIsSkipped", "[UPDATES]\nnum=1\n" + Entry(1, "sub\\..\\..\\x.dll", kOtherMd5, "1"),
                 {}, {}},
        ListCase{"AbsoluteNameIsSkipped", "[UPDATES]\nnum=1\n" + Entry(1, "\\x.dll", kOtherMd5, "1"), {}, {}},
        ListCase{"EmptyPartIsSkipped", "[UPDATES]\nnum=1\n" + Entry(1, "sub\\", kOtherMd5, "1"), {}, {}},
        ListCase{"HiddenNameIsSkipped", "[UPDATES]\nnum=1\n" + Entry(1, ".profile", kOtherMd5, "1"), {}, {}},
        ListCase{"SubfolderNameIsKept", "[UPDATES]\nnum=1\n" + Entry(1, "sub\\tool.so", kOtherMd5, "1"),
                 {"sub\\tool.so"}, {1}},
        // A count far beyond the sections present reads the sections there are, at once.
        ListCase{"HugeCountReadsTheSectionsPresent",
                 "[UPDATES]\nnum=2000000000\n" + Entry(1, "a.dll", kOtherMd5, "1") + Entry(2, "b.dll", kOtherMd5, "1"),
                 {"a.dll", "b.dll"}, {1, 1}},
        ListCase{"SectionsBeyondTheCountAreNotRead",
                 "[UPDATES]\nnum=5\n" + Entry(1, "a.dll", kOtherMd5, "1") + Entry(7, "b.dll", kOtherMd5, "1") +
                     Entry(5, "c.dll", kOtherMd5, "1"),
                 {"a.dll", "c.dll"}, {1, 1}}),
    testsupport::ByLabel());

// ReadUpdateList also takes a callback that gets one line per skipped entry, naming the entry
// number and quoting the rejected part.
TEST(UpdateList, SkippedNameIsToldWhy)
{
    testsupport::TempDir folder;
    const std::string path = folder.Folder() + "updates.txt";
    std::ofstream(path, std::ios::binary) << "[UPDATES]\nnum=1\n" + Entry(1, "lists.xml/..", kOtherMd5, "1");
    CIniFile file;
    file.Load(path);
    std::vector<std::string> lines;
    // The list holds only the rejected entry, so the result is empty and the callback runs exactly
    // once.
    EXPECT_TRUE(ReadUpdateList(file, [&](const std::string& line) { lines.push_back(line); }).empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("update list entry 1 skipped"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"..\""), std::string::npos) << lines[0];
}

// The part before '/' becomes strFolder. The entry named like the program is a package (bPackage
// 1); the others, including a ".zip" name, are not. A freshly read entry has status "Added" and
// its SHA256 as written.
TEST(UpdateList, SplitsFolderAndKindOfEntry)
{
    const auto entries = Read("[UPDATES]\nnum=3\n" + Entry(1, "sub/sorvane10", kOtherMd5, "1") +
                              Entry(2, "Data/rules.xml", kOtherMd5, "1") + Entry(3, "x.mdb.zip", kOtherMd5, "1"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strFolder, "sub");
    EXPECT_EQ(entries[0].bPackage, 1);
    EXPECT_EQ(entries[1].strFolder, "Data");
    EXPECT_EQ(entries[1].bPackage, 0);
    EXPECT_EQ(entries[2].bPackage, 0);
    EXPECT_EQ(entries[0].strStatus, "Added");
    EXPECT_EQ(entries[0].strSHA256, std::string(64, 'a'));
}

// order is the expected result of CompareVersions(a, b): -1 when a is lower, 0 when equal, 1 when
// higher.
struct VersionCase {
    const char* label;
    const char* a;
    const char* b;
    int order;
};

class VersionTable : public testing::TestWithParam<VersionCase> {};

// Swapping the arguments must flip the sign, so each row checks both directions.
TEST_P(VersionTable, ComparesNumberByNumber)
{
    EXPECT_EQ(CompareVersions(GetParam().a, GetParam().b), GetParam().order);
    EXPECT_EQ(CompareVersions(GetParam().b, GetParam().a), -GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTable,
                         testing::Values(VersionCase{"DotsMatter", "10.0.1.5", "10.0.15", -1},
                                         VersionCase{"Equal", "10.0.0.1100", "10.0.0.1100", 0},
                                         VersionCase{"MissingPartsAreZero", "10.0", "10.0.0.0", 0},
                                         VersionCase{"NumbersNotText", "10.0.0.9", "10.0.0.10", -1},
                                         VersionCase{"LeadingZeros", "10.01", "10.1", 0},
                                         VersionCase{"Blanks", "10. 0.2", "10.0.2", 0},
                                         VersionCase{"LongNumbers", "10.99999999999999999999", "10.100000000000000000000",
                                                     -1}),
                         testsupport::ByLabel());

}  // namespace
