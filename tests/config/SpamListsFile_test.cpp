/*
 * Tests how the master config reads and writes the spam-lists file, an XML root that holds a regex
 * list, a keyword list and an attachment list of GOOD and BAD types. A load returns 1 and fills
 * the four vectors in file order. Otherwise it returns 0, empties all four, sets m_spamListsFault
 * with the reason and logs it, so neither stale lists nor half-read lists stay in use. Attachment
 * entries that are no type leave the other lists in use and set a separate fault that
 * AttachmentRuleFault reports. A save rewrites the attachment list and keeps the rest of the file.
 * On success it clears m_bAttachmentListsChanged. It refuses, leaving both the file and the flag,
 * when the file cannot be read, the write fails or a type is no type.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"
#include "testsupport/ParamLabel.h"

class SpamListsFileTest : public testsupport::ConfigFileTest {
protected:
    std::string FilePath() const { return data.Folder() + "TelmoraSpamLists.xml"; }
    // The data folder's files other than the spam-lists file and the logs (a backup would be one).
    std::vector<std::string> OtherFiles() const
    {
        std::vector<std::string> names;
        // directory_iterator gives no fixed order, which does not matter here because the tests
        // only compare the result against an empty list.
        for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
            if (const std::string name = entry.path().filename().string(); name != "TelmoraSpamLists.xml" && name != "Logs")
                names.push_back(name);
        return names;
    }
};

namespace {

// Holds one of each list, plus a comment that a save must keep. It also holds an escaped &amp;
// that loads as "a&b", a KEYWORD with an explicit end tag, and GOOD and BAD entries interleaved,
// so the order within each kind is checked apart from the order of the file.
const char* const kSpamLists =
    "<Sorvane>"
    "<!-- kept --><RegexList><REGEX EXPRESSION=\"^viagra.*$\"/><REGEX EXPRESSION=\"a&amp;b\"/></RegexList>"
    "<KeywordList><KEYWORD WORD=\"casino\"/><KEYWORD WORD=\"lottery\"></KEYWORD></KeywordList>"
    "<AttachmentList><GOOD TYPE=\"pdf\"/><BAD TYPE=\"exe\"/><GOOD TYPE=\"txt\"/><BAD TYPE=\"scr\"/></AttachmentList>"
    "</Sorvane>";

}  // namespace

TEST_F(SpamListsFileTest, LoadFillsTheFourListsInFileOrder)
{
    testsupport::WriteFileText(FilePath(), kSpamLists);
    auto config = NewConfig();
    // A stale value is set first so the test shows the load replaces the list rather than
    // appending to it.
    config->m_regexList = {"stale"};
    // An empty folder argument makes the load read the file in the data folder, which is where
    // FilePath points.
    ASSERT_EQ(config->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(config->m_regexList, (std::vector<std::string>{"^viagra.*$", "a&b"}));
    EXPECT_EQ(config->m_keywordList, (std::vector<std::string>{"casino", "lottery"}));
    EXPECT_EQ(config->m_goodTypes, (std::vector<std::string>{"pdf", "txt"}));
    EXPECT_EQ(config->m_badTypes, (std::vector<std::string>{"exe", "scr"}));
    EXPECT_EQ(config->m_spamListsFault, "");
}

TEST_F(SpamListsFileTest, LoadFromAnotherFolderAndMissingFile)
{
    auto config = NewConfig();
    EXPECT_EQ(config->LoadSpamListsXML("", Context()), 0);
    // Only the return value marks the missing file; the fault stays empty.
    EXPECT_EQ(config->m_spamListsFault, "") << "a missing file is no fault";
    testsupport::WriteFileText(program.Folder() + "TelmoraSpamLists.xml",
                               "<Sorvane><KeywordList><KEYWORD WORD=\"only\"/></KeywordList></Sorvane>");
    // A folder passed in is used in place of the data folder; lists absent from that file load as
    // empty.
    ASSERT_EQ(config->LoadSpamListsXML(program.Folder(), Context()), 1);
    EXPECT_EQ(config->m_keywordList, std::vector<std::string>{"only"});
    EXPECT_TRUE(config->m_regexList.empty());
    EXPECT_TRUE(config->m_badTypes.empty());
}

// An XML declaration and a root with no children count as a valid file that holds four empty
// lists.
TEST_F(SpamListsFileTest, AnEmptyRootHoldsNoLists)
{
    testsupport::WriteFileText(FilePath(), "<?xml version=\"1.0\"?>\n<Sorvane/>\n");
    auto config = NewConfig();
    config->m_goodTypes = {"stale"};
    ASSERT_EQ(config->LoadSpamListsXML("", Context()), 1);
    EXPECT_TRUE(config->m_goodTypes.empty());
    EXPECT_EQ(config->m_spamListsFault, "");
}

struct UnreadableCase {
    const char* label;
    std::string content;  // the file's bytes; "<folder>" and "<dangling link>" make those instead
    std::string reason;   // the start of the reason the fault gives in its parentheses
};

class UnreadableSpamLists : public SpamListsFileTest, public ::testing::WithParamInterface<UnreadableCase> {
protected:
    // Makes a folder or a dangling link for the two placeholder contents. gone.xml is never
    // created, so the link's target is always missing.
    void MakeFile() const
    {
        const UnreadableCase& c = GetParam();
        if (c.content == "<folder>")
            std::filesystem::create_directory(FilePath());
        else if (c.content == "<dangling link>")
            std::filesystem::create_symlink(data.Folder() + "gone.xml", FilePath());
        else
            testsupport::WriteFileText(FilePath(), c.content);
    }
    // Fills the placeholders in the expected reason: <path> becomes the file path and <data> the
    // data-folder prefix, where 6 is the length of "<data>".
    std::string Reason() const
    {
        std::string reason = GetParam().reason;
        const std::string path = "<path>";
        if (const auto at = reason.find(path); at != std::string::npos)
            reason.replace(at, path.size(), FilePath());
        if (const auto at = reason.find("<data>"); at != std::string::npos)
            reason.replace(at, 6, data.Folder());
        return reason;
    }
};

// Fault guarded: a file that could not be read was taken as empty lists, in silence (an entry it
// did not understand was skipped alone), so every attachment was taken out or a blocked one let
// through, and "%LIST%" rules judged mails by lists the admin never wrote.
TEST_P(UnreadableSpamLists, LeavesNoListsAndNamesTheFault)
{
    MakeFile();
    auto config = NewConfig();
    // All four lists are set to stale values so the test shows that a failed load empties each one
    // of them.
    config->m_regexList = {"stale"};
    config->m_keywordList = {"stale"};
    config->m_goodTypes = {"stale"};
    config->m_badTypes = {"stale"};

    EXPECT_EQ(config->LoadSpamListsXML("", Context()), 0);

    // The reason in the table is only the start of the text inside the parentheses. The prefix
    // check plus the check on the closing ')' covers reasons whose ends vary, such as parser or
    // regex errors.
    const std::string start = "the spam-lists file " + FilePath() + " cannot be read (" + Reason();
    EXPECT_EQ(config->m_spamListsFault.rfind(start, 0), 0u) << config->m_spamListsFault;
    EXPECT_EQ(config->m_spamListsFault.back(), ')');
    EXPECT_TRUE(config->m_regexList.empty() && config->m_keywordList.empty() && config->m_goodTypes.empty() &&
                config->m_badTypes.empty());
    EXPECT_NE(testsupport::LogText(data.Folder()).find("Error on LoadSpamListsXML: " + start), std::string::npos);
}

// Entry numbers count from 1 within a list, so BAD before a misspelt GOOD makes that GOOD entry 2.
// Attribute and list names are matched with case, an extra attribute is refused even beside the
// right one, and stray text or elements after the root count as faults. Regexes are compiled at
// load, so a pattern that does not compile makes the whole file unreadable. Binary passes its
// length explicitly, which keeps the zero bytes that a plain C-string constructor would stop at.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSpamLists,
    ::testing::Values(
        UnreadableCase{"Cut", std::string(kSpamLists).substr(0, 90), "XML Error: "},
        UnreadableCase{"Binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "XML Error: "},
        UnreadableCase{"ZeroBytes", "", "it is empty (0 bytes))"},
        UnreadableCase{"OnlyWhiteSpace", " \r\n\t\n", "it holds only white space)"},
        UnreadableCase{"Folder", "<folder>", "it is a folder, not a regular file)"},
        UnreadableCase{"DanglingLink", "<dangling link>",
                       "it is a link to <data>gone.xml, which does not exist)"},
        UnreadableCase{"OtherRoot", "<Lists><KeywordList/></Lists>", "its root element is <Lists>, not <Sorvane>)"},
        UnreadableCase{"MisspeltAttribute", "<Sorvane><AttachmentList><BAD TYPE=\"exe\"/><GOOD type=\"pdf\"/></AttachmentList></Sorvane>",
                       "<AttachmentList> entry 2, <GOOD type=\"pdf\"/>, is not <GOOD TYPE=\"...\"/> or <BAD TYPE=\"...\"/>)"},
        UnreadableCase{"KeywordAsText", "<Sorvane><KeywordList><KEYWORD>lottery</KEYWORD></KeywordList></Sorvane>",
                       "<KeywordList> entry 1, <KEYWORD>lottery</KEYWORD>, is not <KEYWORD WORD=\"...\"/>)"},
        UnreadableCase{"ItemWithoutItsAttribute", "<Sorvane><RegexList><REGEX/></RegexList></Sorvane>",
                       "<RegexList> entry 1, <REGEX/>, is not <REGEX EXPRESSION=\"...\"/>)"},
        UnreadableCase{"ItemWithAnotherAttributeBeside",
                       "<Sorvane><KeywordList><KEYWORD WORD=\"a\" word=\"b\"/></KeywordList></Sorvane>",
                       "<KeywordList> entry 1, <KEYWORD WORD=\"a\" word=\"b\"/>, is not"},
        UnreadableCase{"ItemOfAnotherList", "<Sorvane><AttachmentList><KEYWORD WORD=\"a\"/></AttachmentList></Sorvane>",
                       "<AttachmentList> entry 1, <KEYWORD WORD=\"a\"/>, is not"},
        UnreadableCase{"TextBesideTheItems", "<Sorvane><KeywordList>lottery</KeywordList></Sorvane>",
                       "<KeywordList> holds the text \"lottery\" outside its entries)"},
        UnreadableCase{"MisspeltList", "<Sorvane><Keywordlist><KEYWORD WORD=\"a\"/></Keywordlist></Sorvane>",
                       "<Sorvane> holds <Keywordlist><KEYWORD WORD=\"a\"/></Keywordlist>, which is none of"},
        // The parser takes elements after the root, which a file may not hold; a list there went unread.
        UnreadableCase{"ListAfterTheRoot",
                       "<Sorvane><AttachmentList><GOOD TYPE=\"pdf\"/></AttachmentList></Sorvane>\n"
                       "<KeywordList><KEYWORD WORD=\"lottery\"/></KeywordList>\n",
                       "it holds <KeywordList><KEYWORD WORD=\"lottery\"/></KeywordList> after its root element "
                       "<Sorvane>)"},
        UnreadableCase{"SecondRoot", "<Sorvane/><Sorvane><KeywordList/></Sorvane>",
                       "it holds <Sorvane><KeywordList/></Sorvane> after its root element <Sorvane>)"},
        UnreadableCase{"RegexThatDoesNotCompile",
                       "<Sorvane><RegexList><REGEX EXPRESSION=\".*ok.*\"/><REGEX EXPRESSION=\"(lottery\"/></RegexList></Sorvane>",
                       "<RegexList> entry 2, <REGEX EXPRESSION=\"(lottery\"/>, does not compile: "}),
    testsupport::ByLabel());

namespace {

struct EarlierFileCase {
    const char* label;
    std::string content;
};

class EarlierSpamListsFile : public SpamListsFileTest, public ::testing::WithParamInterface<EarlierFileCase> {};

}  // namespace

// A file the console of an earlier release saved, or the program for Windows wrote, or an admin
// wrote as the documentation shows, reads as it did: its lists, no fault.
TEST_P(EarlierSpamListsFile, ReadsWithItsLists)
{
    // Every row must load to the same lists: lottery, then pdf and txt, then exe.
    testsupport::WriteFileText(FilePath(), GetParam().content);
    auto config = NewConfig();
    ASSERT_EQ(config->LoadSpamListsXML("", Context()), 1) << config->m_spamListsFault;
    EXPECT_EQ(config->m_spamListsFault, "");
    EXPECT_EQ(config->m_keywordList, std::vector<std::string>{"lottery"});
    EXPECT_EQ(config->m_goodTypes, (std::vector<std::string>{"pdf", "txt"}));
    EXPECT_EQ(config->m_badTypes, std::vector<std::string>{"exe"});
}

// Writes FF FE and then each character followed by a zero byte, e.g. "<" becomes "<\0". This holds
// only for ASCII input.
std::string Utf16LittleEndian(const std::string& ascii)
{
    std::string bytes = "\xff\xfe";
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

// Besides the encodings, the rows cover indenting, a blank before "/>", CRLF line ends, comments
// and an empty RegexList. In the types row, ".PDF", "*.txt" and " ..exe " load as pdf, txt and
// exe.
INSTANTIATE_TEST_SUITE_P(
    Files, EarlierSpamListsFile,
    ::testing::Values(
        EarlierFileCase{"SavedByTheConsole",
                        "<Sorvane>\n  <KeywordList>\n    <KEYWORD WORD=\"lottery\" />\n  </KeywordList>\n"
                        "  <AttachmentList>\n    <GOOD TYPE=\"pdf\" />\n    <GOOD TYPE=\"txt\" />\n"
                        "    <BAD TYPE=\"exe\" />\n  </AttachmentList>\n</Sorvane>\n"},
        EarlierFileCase{"WindowsUtf8WithDeclaration",
                        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Sorvane><KeywordList>"
                        "<KEYWORD WORD=\"lottery\"/></KeywordList><AttachmentList><GOOD TYPE=\"pdf\"/>"
                        "<GOOD TYPE=\"txt\"/><BAD TYPE=\"exe\"/></AttachmentList></Sorvane>\r\n"},
        EarlierFileCase{"WindowsUtf16", Utf16LittleEndian("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Sorvane>\r\n"
                                                          "\t<KeywordList><KEYWORD WORD=\"lottery\"/></KeywordList>\r\n"
                                                          "\t<AttachmentList><GOOD TYPE=\"pdf\"/><GOOD TYPE=\"txt\"/>"
                                                          "<BAD TYPE=\"exe\"/></AttachmentList>\r\n</Sorvane>\r\n")},
        // Earlier consoles stored types as typed; admins write them as file patterns.
        EarlierFileCase{"TypesWithDotsStarsAndCapitals",
                        "<Sorvane><KeywordList><KEYWORD WORD=\"lottery\"/></KeywordList><AttachmentList>"
                        "<GOOD TYPE=\".PDF\"/><GOOD TYPE=\"*.txt\"/><BAD TYPE=\" ..exe \"/></AttachmentList></Sorvane>"},
        EarlierFileCase{"ByHandWithCommentsAndEmptyLists",
                        "<!-- lists of this host -->\n<Sorvane>\n  <RegexList/>\n  <KeywordList>\n"
                        "    <!-- scams --><KEYWORD WORD=\"lottery\"></KEYWORD>\n  </KeywordList>\n"
                        "  <AttachmentList><GOOD TYPE=\"pdf\"/><!-- documents --><GOOD TYPE=\"txt\"/>\n"
                        "    <BAD TYPE=\"exe\"/></AttachmentList>\n</Sorvane>\n<!-- end -->\n"}),
    testsupport::ByLabel());

namespace {

// written is the TYPE put into the file, type is what m_badTypes then holds, and mend is the
// advice the fault gives after the entry.
struct NoTypeCase {
    const char* label;
    const char* written;  // the TYPE of the third entry
    const char* type;     // as it is kept for the console
    const char* mend;
};

class AttachmentTypeThatIsNoType : public SpamListsFileTest, public ::testing::WithParamInterface<NoTypeCase> {
protected:
    // The tested TYPE is the third attachment entry, after GOOD ".pdf" and BAD "exe". The entry "a
    // b" follows it, so the fault must name the first bad entry, not the last one.
    std::string Lists() const
    {
        return std::string("<Sorvane><RegexList><REGEX EXPRESSION=\"^win.*$\"/></RegexList>"
                           "<KeywordList><KEYWORD WORD=\"lottery\"/></KeywordList><AttachmentList>"
                           "<GOOD TYPE=\".pdf\"/><BAD TYPE=\"exe\"/><BAD TYPE=\"") +
               GetParam().written + "\"/><BAD TYPE=\"a b\"/></AttachmentList></Sorvane>";
    }
    std::string Entry() const { return std::string("<BAD TYPE=\"") + GetParam().written + "\"/>"; }
};

}  // namespace

// Fault guarded: "*.*" and "tar.gz" blocked nothing (no attachment has such a type), in silence.
// Such an entry makes the attachment lists unusable, naming the first such entry and its mend;
// the regex and keyword lists are used, and the attachment lists are kept for the console.
TEST_P(AttachmentTypeThatIsNoType, LeavesTheOtherListsInUseAndNamesTheEntry)
{
    testsupport::WriteFileText(FilePath(), Lists());
    auto config = NewConfig();

    // The load still succeeds, so the regex and keyword lists stay in use while only the
    // attachment lists are barred.
    EXPECT_EQ(config->LoadSpamListsXML("", Context()), 1);

    EXPECT_EQ(config->m_spamListsFault, "");
    const std::string fault = "the attachment lists of the spam-lists file " + FilePath() +
                              " cannot be used (<AttachmentList> entry 3, " + Entry() + ": " + GetParam().mend + ")";
    EXPECT_EQ(config->m_attachmentListsFault, fault);
    EXPECT_EQ(config->AttachmentRuleFault(), fault);
    EXPECT_EQ(config->m_regexList, std::vector<std::string>{"^win.*$"});
    EXPECT_EQ(config->m_keywordList, std::vector<std::string>{"lottery"});
    // ".pdf" is kept as "pdf", which shows that types are normalized even when the lists cannot be
    // used.
    EXPECT_EQ(config->m_goodTypes, std::vector<std::string>{"pdf"});
    EXPECT_EQ(config->m_badTypes, (std::vector<std::string>{"exe", GetParam().type, "a b"}));
    EXPECT_NE(testsupport::LogText(data.Folder()).find("Error on LoadSpamListsXML: " + fault), std::string::npos);

    // Read again once mended: no fault is left over from the last read.
    testsupport::WriteFileText(FilePath(), kSpamLists);
    EXPECT_EQ(config->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(config->m_attachmentListsFault, "");
    EXPECT_EQ(config->AttachmentRuleFault(), "");
}

// "*.*" is kept as "*" for the console, while the other bad entries are kept as written. An empty
// TYPE gets the same mend as "*.*".
INSTANTIATE_TEST_SUITE_P(
    Entries, AttachmentTypeThatIsNoType,
    ::testing::Values(
        NoTypeCase{"AllTypes", "*.*", "*",
                   "a type is the text after the last dot of a file name, written of letters, digits, '-', '_' or "
                   "'+', such as pdf"},
        NoTypeCase{"TwoEndings", "tar.gz", "tar.gz", "a type is the text after the last dot of a file name, such as gz"},
        NoTypeCase{"TwoTypesWithABlank", "pdf exe", "pdf exe", "an entry holds one type; give each type an entry of its own"},
        NoTypeCase{"TwoTypesWithAComma", "exe,bat", "exe,bat", "an entry holds one type; give each type an entry of its own"},
        NoTypeCase{"Empty", "", "",
                   "a type is the text after the last dot of a file name, written of letters, digits, '-', '_' or "
                   "'+', such as pdf"}),
    testsupport::ByLabel());

// The lists are never written with an entry that is no type: the save names it and leaves the
// file; once it is mended the lists are written as types and the fault is gone.
TEST_F(SpamListsFileTest, ListsWithAnEntryThatIsNoTypeAreNotWrittenUntilItIsMended)
{
    const std::string lists = "<Sorvane><AttachmentList><GOOD TYPE=\"pdf\"/><BAD TYPE=\"tar.gz\"/></AttachmentList></Sorvane>";
    testsupport::WriteFileText(FilePath(), lists);
    auto config = NewConfig();
    (void)config->LoadSpamListsXML("", Context());
    ASSERT_NE(config->m_attachmentListsFault, "");
    config->m_goodTypes.push_back("txt");
    // The flag is what makes the save write the attachment lists; with it set, the barred entry
    // must stop the write.
    config->m_bAttachmentListsChanged = 1;

    const platform::Result<void> refused = config->SaveSpamListsXML(Context());

    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error().text, "the attachment lists are not written, <BAD TYPE=\"tar.gz\"/> is no type: a type "
                                    "is the text after the last dot of a file name, such as gz");
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), lists);
    EXPECT_EQ(config->m_bAttachmentListsChanged, 1);
    EXPECT_NE(config->m_attachmentListsFault, "");

    // "*.GZ" is a file pattern that normalizes to gz, so it is accepted, and the save clears the
    // attachment fault.
    config->m_badTypes = {"*.GZ"};
    ASSERT_TRUE(config->SaveSpamListsXML(Context()).Ok());
    EXPECT_EQ(config->m_attachmentListsFault, "");
    auto again = NewConfig();
    ASSERT_EQ(again->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(again->m_attachmentListsFault, "");
    EXPECT_EQ(again->m_goodTypes, (std::vector<std::string>{"pdf", "txt"}));
    EXPECT_EQ(again->m_badTypes, std::vector<std::string>{"gz"});
}

TEST_F(SpamListsFileTest, AnEntryNamedInAFaultIsCutOnOneLine)
{
    // The 300 characters sit between newlines, so the fault has to flatten the entry onto one line
    // and cut it short.
    testsupport::WriteFileText(FilePath(), "<Sorvane><KeywordList><KEYWORD>\n" + std::string(300, 'x') +
                                               "\n</KEYWORD></KeywordList></Sorvane>");
    auto config = NewConfig();
    EXPECT_EQ(config->LoadSpamListsXML("", Context()), 0);
    EXPECT_EQ(config->m_spamListsFault.find('\n'), std::string::npos);
    // The newline after <KEYWORD> shows up as a blank, and at least the first 40 characters of the
    // text are kept before the cut.
    EXPECT_NE(config->m_spamListsFault.find("<KEYWORD> " + std::string(40, 'x')), std::string::npos);
    EXPECT_NE(config->m_spamListsFault.find("..., is not <KEYWORD WORD=\"...\"/>)"), std::string::npos)
        << config->m_spamListsFault;
}

TEST_F(SpamListsFileTest, SavingChangedAttachmentListsKeepsRegexAndKeywords)
{
    testsupport::WriteFileText(FilePath(), kSpamLists);
    auto config = NewConfig();
    ASSERT_EQ(config->LoadSpamListsXML("", Context()), 1);
    config->m_badTypes = {"exe"};
    config->m_goodTypes.push_back("doc");
    // Without the flag set, this test could not show that the changed lists were written.
    config->m_bAttachmentListsChanged = 1;
    ASSERT_TRUE(config->SaveSpamListsXML(Context()).Ok());
    // A successful save clears the flag.
    EXPECT_EQ(config->m_bAttachmentListsChanged, 0);

    auto again = NewConfig();
    ASSERT_EQ(again->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(again->m_regexList, config->m_regexList);
    EXPECT_EQ(again->m_keywordList, config->m_keywordList);
    EXPECT_EQ(again->m_goodTypes, (std::vector<std::string>{"pdf", "txt", "doc"}));
    EXPECT_EQ(again->m_badTypes, std::vector<std::string>{"exe"});
    const std::string saved = testsupport::ReadFileText(FilePath());
    EXPECT_NE(saved.find("<!-- kept -->"), std::string::npos) << saved;
    // The save writes through the XML library, so "&" is escaped again and a blank is put before
    // "/>"; the comment from the file survives the rewrite.
    EXPECT_NE(saved.find("<REGEX EXPRESSION=\"a&amp;b\" />"), std::string::npos) << saved;
}

TEST_F(SpamListsFileTest, FailedSaveKeepsTheFlagAndTheFile)
{
    testsupport::WriteFileText(FilePath(), kSpamLists);
    auto config = NewConfig();
    // Nothing is loaded first here, so the save works on the file as it stands on disk.
    config->m_badTypes = {"bat"};
    config->m_bAttachmentListsChanged = 1;
    {
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(config->SaveSpamListsXML(Context()).Ok());
    }
    // The flag stays set after the failed write, so a later save tries again.
    EXPECT_EQ(config->m_bAttachmentListsChanged, 1);
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), kSpamLists);
}

// Fault guarded: a save replaced a file that could not be parsed by the lists the console
// showed, which were empty, after keeping a backup; the regex and keyword lists were lost and
// the hold on the mails ended with lists the admin never wrote.
TEST_F(SpamListsFileTest, AFileThatCannotBeReadIsNeverReplacedNorBackedUp)
{
    const std::string broken = std::string(kSpamLists).substr(0, 80);
    // Covers a file that was broken at load time and one that broke after a good load, so the save
    // must check the file again and cannot rely on the load's result.
    for (const bool faultAtLoad : {true, false}) {
        SCOPED_TRACE(faultAtLoad ? "unreadable when loaded" : "broken after it was loaded");
        testsupport::WriteFileText(FilePath(), faultAtLoad ? broken : kSpamLists);
        auto config = NewConfig();
        (void)config->LoadSpamListsXML("", Context());
        testsupport::WriteFileText(FilePath(), broken);
        config->m_badTypes = {"exe"};
        config->m_bAttachmentListsChanged = 1;

        const platform::Result<void> saved = config->SaveSpamListsXML(Context());

        ASSERT_FALSE(saved.Ok());
        EXPECT_EQ(saved.Error().text, config->m_spamListsFault + "; it is left as it is");
        EXPECT_EQ(config->m_spamListsFault.rfind("the spam-lists file " + FilePath() + " cannot be read (XML Error", 0), 0u);
        EXPECT_EQ(testsupport::ReadFileText(FilePath()), broken);
        // No backup and no temporary file is left in the data folder.
        EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
        EXPECT_EQ(config->m_bAttachmentListsChanged, 1);
    }
}

// With no file and nothing changed, the save still creates a file, holding only an empty root
// element.
TEST_F(SpamListsFileTest, SaveWithoutFileAndWithoutChangesWritesAnEmptyRoot)
{
    auto config = NewConfig();
    ASSERT_TRUE(config->SaveSpamListsXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<Sorvane />\n");
}
