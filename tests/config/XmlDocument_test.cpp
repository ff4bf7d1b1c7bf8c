#include "config/XmlDocument.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <iterator>
#include <new>
#include <sys/stat.h>

#include "config/ConfigTestFiles.h"
#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/TempDir.h"

using config::IsValidXmlName;
using config::XmlDocument;
using config::XmlElement;
using config::XmlLoadFailure;

TEST(XmlDocumentTest, NameCheckFollowsXmlNames)
{
    struct { const char* name; bool valid; } cases[] = {
        {"Sales", true}, {"info_box", true}, {"A2nd", true}, {"X-RCPT-TO", true}, {"Müller", true},
        {"_x.y-z", true}, {"", false}, {"info box", false}, {"2nd", false}, {"a@b", false},
        {"R&D", false}, {"-x", false}, {".x", false}, {"ns:x", false}, {"a/b", false}, {"\xff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidXmlName(c.name), c.valid) << c.name;
}

TEST(XmlDocumentTest, ParseErrorGivesLineAndColumn)
{
    XmlDocument document;
    const auto loaded = document.LoadText("<root>\n  <a>\n  </b>\n</root>");
    ASSERT_EQ(loaded.failure, XmlLoadFailure::Unparsable);
    EXPECT_EQ(loaded.text.rfind("XML Error: Code = 0x", 0), 0u) << loaded.text;
    EXPECT_NE(loaded.text.find("Source = Line : 3; Char : "), std::string::npos) << loaded.text;
    EXPECT_NE(loaded.text.find("Description = "), std::string::npos);
    EXPECT_EQ(loaded.text.back(), '\n');
    EXPECT_FALSE(document.Root("root"));
}

TEST(XmlDocumentTest, FilesInOtherEncodingsBecomeUtf8)
{
    struct { const char* label; std::string bytes; } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF<r>Gr\xC3\xBC\xC3\x9F</r>"},
        {"Windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>Gr\xFC\xDF</r>"},
        {"UTF-16LE with BOM", std::string("\xFF\xFE<\0r\0>\0G\0r\0\xFC\0\xDF\0<\0/\0r\0>\0", 24)},
    };
    for (const auto& c : cases) {
        XmlDocument document;
        ASSERT_TRUE(document.LoadText(c.bytes).Ok()) << c.label;
        EXPECT_EQ(document.Root("r").Text(), "Grüß") << c.label;
    }
}

// UTF-16 only by its byte-order mark or by ASCII characters in UTF-16 form; a UTF-8 or
// Windows-1252 file whose first bytes merely look odd stays UTF-8.
TEST(XmlDocumentTest, Utf16IsToldOnlyByItsMarkOrAClearPattern)
{
    using config::XmlByteOrder;
    const struct {
        const char* label;
        std::string bytes;
        XmlByteOrder order;
    } cases[] = {
        {"empty", "", XmlByteOrder::Utf8},
        {"plain UTF-8", "<r/>", XmlByteOrder::Utf8},
        {"UTF-8 mark", "\xEF\xBB\xBF<r/>", XmlByteOrder::Utf8},
        {"little-endian mark", "\xFF\xFE", XmlByteOrder::Utf16LittleEndian},
        {"big-endian mark", "\xFE\xFF", XmlByteOrder::Utf16BigEndian},
        {"little-endian pattern", std::string("<\0r\0", 4), XmlByteOrder::Utf16LittleEndian},
        {"big-endian pattern", std::string("\0<\0r", 4), XmlByteOrder::Utf16BigEndian},
        {"lone 0xFF (Windows-1252 y-diaeresis)", "\xFF<r/>", XmlByteOrder::Utf8},
        {"lone 0xFE", "\xFE<r/>", XmlByteOrder::Utf8},
        {"one NUL is no pattern", std::string("<\0r/>", 5), XmlByteOrder::Utf8},
        {"too short for a pattern", std::string("<\0", 2), XmlByteOrder::Utf8},
        {"UTF-32 is not UTF-16", std::string("<\0\0\0", 4), XmlByteOrder::Utf8},
        {"non-ASCII is no clear pattern", std::string("\xE9\0r\0", 4), XmlByteOrder::Utf8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config::DetectXmlByteOrder(c.bytes), c.order) << c.label;

    XmlDocument document;
    ASSERT_TRUE(document.LoadText(std::string("<\0r\0>\0x\0<\0/\0r\0>\0", 16)).Ok());
    EXPECT_EQ(document.Root("r").Text(), "x");
    ASSERT_TRUE(document.LoadText(std::string("\0<\0r\0>\0x\0<\0/\0r\0>", 16)).Ok());
    EXPECT_EQ(document.Root("r").Text(), "x");
}

// Fault guarded: one byte that was not UTF-8 made the whole file be read as Windows-1252, so the
// correct UTF-8 characters of every other value changed with the next save.
TEST(XmlDocumentTest, FileWithInvalidUtf8ReadsTheSameAfterASave)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "settings.xml";
    testsupport::WriteFileText(path, "<r a=\"Gr\xC3\xBC\xC3\x9F\" b=\"Stra\xDF" "e\"><t>caf\xE9 \xE2\x82\xAC</t></r>");
    XmlDocument first;
    ASSERT_TRUE(first.Load(path).Ok());
    const XmlElement root = first.Root("r");
    EXPECT_EQ(root.Attribute("a"), "Grüß");
    EXPECT_EQ(root.Attribute("b"), "Straße");
    EXPECT_EQ(root.Child("t").Text(), "café €");

    ASSERT_TRUE(first.Save(path).Ok());
    XmlDocument second;
    ASSERT_TRUE(second.Load(path).Ok());
    EXPECT_EQ(second.Root("r").Attribute("a"), root.Attribute("a"));
    EXPECT_EQ(second.Root("r").Attribute("b"), root.Attribute("b"));
    EXPECT_EQ(second.Root("r").Child("t").Text(), root.Child("t").Text());
    EXPECT_EQ(second.ToText(), first.ToText());
}

TEST(XmlDocumentTest, MissingAndUnreadableFilesAreTold)
{
    testsupport::TempDir dir;
    XmlDocument document;
    EXPECT_EQ(document.Load(dir.Path() / "none.xml").failure, XmlLoadFailure::Missing);
    EXPECT_EQ(document.Load(dir.Path()).failure, XmlLoadFailure::Unreadable);  // a folder cannot be read
    // Every configuration file is read this way: what is no regular file is one that cannot be
    // read, a link whose target is missing included, and nothing waits for a FIFO's writer.
    for (const testsupport::NotAFile& notAFile : testsupport::NotAFiles()) {
        const auto path = dir.Path() / (std::string(notAFile.label) + ".xml");
        testsupport::PutNotAFile(path, notAFile.kind);
        const auto loaded = document.Load(path);
        EXPECT_EQ(loaded.failure, XmlLoadFailure::Unreadable) << notAFile.label;
        EXPECT_EQ(loaded.text, path.string() + notAFile.reason);
    }
}

// Fault guarded: the parser's "Could not allocate memory" read as a damaged file, and start-up
// moved a sound main configuration aside. Memory running out is std::bad_alloc, told as such.
TEST(XmlDocumentTest, MemoryRunningOutInTheParserIsNoDamagedFile)
{
    struct ParserMemory {
        ParserMemory()
        {
            pugi::set_memory_management_functions([](size_t) -> void* { return nullptr; },
                                                  [](void* block) { std::free(block); });
        }
        ~ParserMemory() { pugi::set_memory_management_functions(std::malloc, std::free); }
    };
    XmlDocument document;
    {
        const ParserMemory exhausted;
        EXPECT_THROW((void)document.LoadText("<sorvan><a/></sorvan>"), std::bad_alloc);
    }
    EXPECT_TRUE(document.LoadText("<sorvan><a/></sorvan>").Ok());
}

TEST(XmlDocumentTest, SaveWritesUtf8WithoutDeclarationAndMode0600)
{
    testsupport::TempDir dir;
    XmlDocument document;
    XmlElement root = document.GetOrCreateRoot("sorvan");
    XmlElement child = root.AppendChild("datadir");
    child.SetText("/srv/Grüße & <more>");
    child.SetAttribute("Name", "a \"quoted\" name");
    const auto path = dir.Path() / "out.xml";
    ASSERT_TRUE(document.Save(path).Ok());

    const std::string text = testsupport::ReadFileText(path);
    EXPECT_EQ(text.rfind("<sorvan>", 0), 0u) << text;
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    XmlDocument again;
    ASSERT_TRUE(again.Load(path).Ok());
    const XmlElement read = again.Root("sorvan").Child("datadir");
    EXPECT_EQ(read.Text(), "/srv/Grüße & <more>");
    EXPECT_EQ(read.Attribute("Name"), "a \"quoted\" name");
}

TEST(XmlDocumentTest, FailedSaveLeavesTheOldFile)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "keep.xml";
    testsupport::WriteFileText(path, "<old>the settings the user made</old>");
    XmlDocument document;
    document.GetOrCreateRoot("new").AppendChild("child").SetText(std::string(100, 'x'));
    {
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(document.Save(path).Ok());
    }
    EXPECT_EQ(testsupport::ReadFileText(path), "<old>the settings the user made</old>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

// A text longer than the bound given to Save is not written: what a writer leaves can be read
// back by a reader with the same bound.
TEST(XmlDocumentTest, SaveRefusesATextPastItsBound)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "bounded.xml";
    testsupport::WriteFileText(path, "<old/>");
    XmlDocument document;
    document.GetOrCreateRoot("new").SetText(std::string(40, 'x'));
    const std::size_t size = document.ToText().size();

    const auto refused = document.Save(path, platform::SystemFileIo(), size - 1);

    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error().kind, platform::FailureKind::Permanent);
    EXPECT_NE(refused.Error().text.find(path.string()), std::string::npos) << refused.Error().text;
    EXPECT_EQ(testsupport::ReadFileText(path), "<old/>");
    EXPECT_TRUE(document.Save(path, platform::SystemFileIo(), size).Ok());
}

// Fault guarded: a CR in a text was written raw and read back as LF (CR LF as LF), so the value
// read was not the value written; a CDATA section cannot carry the reference, so such a text
// leaves it.
TEST(XmlDocumentTest, ACarriageReturnOfATextReadsBack)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "cr.xml";
    XmlDocument document;
    ASSERT_TRUE(document.LoadText("<r><plain/><cdata><![CDATA[old]]></cdata><attr/></r>").Ok());
    XmlElement root = document.Root("r");
    root.Child("plain").SetText("a\r\nb\rc\n");
    root.Child("cdata").SetText("x\r\ny");
    root.Child("attr").SetAttribute("v", "p\rq");
    ASSERT_TRUE(document.Save(path).Ok());

    XmlDocument again;
    ASSERT_TRUE(again.Load(path).Ok()) << testsupport::ReadFileText(path);
    const XmlElement read = again.Root("r");
    EXPECT_EQ(read.Child("plain").Text(), "a\r\nb\rc\n");
    EXPECT_EQ(read.Child("cdata").Text(), "x\r\ny");
    EXPECT_EQ(read.Child("attr").Attribute("v"), "p\rq");
}

// Fault guarded: a text of white space alone was written as plain text, which a reader drops,
// so it read back empty. Each text below reads back as it was set, whatever the element held.
TEST(XmlDocumentTest, ATextOfWhiteSpaceAloneReadsBack)
{
    const struct {
        const char* label;
        const char* before;  // the element as loaded
        std::string text;
    } cases[] = {
        {"BlankIntoEmpty", "<e/>", " "},
        {"BlanksOverText", "<e>old</e>", "  \t "},
        {"LineBreakOverCdata", "<e><![CDATA[old]]></e>", "\n"},
        {"ReturnOverText", "<e>old</e>", " \r\n "},
        {"ReturnOverCdata", "<e><![CDATA[old]]></e>", "\r"},
        {"TextOverBlanksInCdata", "<e><![CDATA[ ]]></e>", " a "},
        {"EmptyOverBlanksInCdata", "<e><![CDATA[ ]]></e>", ""},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = dir.Path() / (std::string(c.label) + ".xml");
        XmlDocument document;
        ASSERT_TRUE(document.LoadText("<r>" + std::string(c.before) + "</r>").Ok());
        document.Root("r").Child("e").SetText(c.text);
        EXPECT_EQ(document.Root("r").Child("e").Text(), c.text);
        ASSERT_TRUE(document.Save(path).Ok());

        XmlDocument again;
        ASSERT_TRUE(again.Load(path).Ok()) << testsupport::ReadFileText(path);
        EXPECT_EQ(again.Root("r").Child("e").Text(), c.text) << testsupport::ReadFileText(path);
    }
}

TEST(XmlDocumentTest, BackupCopyNeverReplacesAnEarlierBackup)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "TelmoraSpamLists.xml";
    testsupport::WriteFileText(path, "<broken");
    const platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 4, 5, 6, 7));
    auto first = config::KeepBackupCopy(path, clock);
    auto second = config::KeepBackupCopy(path, clock);
    ASSERT_TRUE(first.Ok() && second.Ok());
    EXPECT_EQ(first.Value().filename(), "TelmoraSpamLists_backup_2026-03-04_05-06-07.xml");
    EXPECT_EQ(second.Value().filename(), "TelmoraSpamLists_backup_2026-03-04_05-06-07-2.xml");
    EXPECT_EQ(testsupport::ReadFileText(first.Value()), "<broken");
    EXPECT_TRUE(std::filesystem::exists(path));

    auto moved = config::MoveToBackup(path, clock);
    ASSERT_TRUE(moved.Ok());
    EXPECT_EQ(moved.Value().filename(), "TelmoraSpamLists_backup_2026-03-04_05-06-07-3.xml");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(XmlDocumentTest, ChildrenByNameAndMoves)
{
    XmlDocument document;
    ASSERT_TRUE(document.LoadText("<r><a n='1'/><!-- c --><b/><a n='2'/></r>").Ok());
    XmlElement root = document.Root("r");
    EXPECT_EQ(root.Children().size(), 3u);  // the comment is no element
    ASSERT_EQ(root.Children("a").size(), 2u);
    EXPECT_EQ(root.Child("a").Attribute("n"), "1");
    root.MoveChildToEnd(root.Child("a"));
    EXPECT_EQ(document.ToText(), "<r>\n  <b />\n  <a n=\"2\" />\n  <a n=\"1\" />\n</r>\n");
    root.RemoveChild(root.Child("b"));
    EXPECT_FALSE(root.Child("b"));
}

// A save builds the document afresh, in its own element order, from an earlier file with the
// admin's comments. Fault guarded: the comment of a removed named element passed to the next
// one of that name instead of going with it.
TEST(XmlDocumentTest, CommentsStayWithTheirElementsAndGoWithRemovedOnes)
{
    XmlDocument previous;
    ASSERT_TRUE(previous
                    .LoadText("<!-- head --><r><!-- a --><a> 1 </a><!-- gone --><old/><list>"
                              "<!-- first server --><S Name='one'/><!-- second server --><S Name='two'/>"
                              "<!-- first member --><m/><!-- end of list --></list></r>",
                              config::XmlComments::Keep)
                    .Ok());
    XmlDocument document;
    XmlElement root = document.GetOrCreateRoot("r");
    XmlElement list = root.AppendChild("list");
    list.AppendChild("S").SetAttribute("Name", "two");
    list.AppendChild("m");
    list.AppendChild("m");
    root.AppendChild("a").SetText(" 1 ");

    document.KeepCommentsOf(previous);
    EXPECT_EQ(document.ToText(), "<!-- head -->\n"
                                 "<r>\n"
                                 "  <list>\n"
                                 "    <!-- second server -->\n"
                                 "    <S Name=\"two\" />\n"
                                 "    <!-- first member -->\n"
                                 "    <m />\n"
                                 "    <m />\n"
                                 "    <!-- end of list -->\n"
                                 "  </list>\n"
                                 "  <!-- a -->\n"
                                 "  <a> 1 </a>\n"
                                 "</r>\n");
}
