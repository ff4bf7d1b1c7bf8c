#include "console/model/CViewSettingsReceiveAttachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "console/model/CMainFrameModel.h"
#include "console/model/CSettingsSaver.h"
#include "console/model/OptionIndex.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "testsupport/FileText.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

using Types = std::vector<std::string>;

class AttachmentsPageTest : public ::testing::Test {
protected:
    AttachmentsPageTest()
    {
        config.m_badTypes = {"exe", "com"};
        config.m_goodTypes = {"pdf"};
        frame.CreateViews({});
        page.InitialUpdate();
        page.AttachLists(blacklist, whitelist);
        config.m_bModified = 0;
    }
    std::string SpamLists() const { return app.m_strDataFolder + "TelmoraSpamLists.xml"; }
    // The frame's save, with this page committed first as the frame does.
    bool Save()
    {
        page.CommitSettings();
        return saver.Save();
    }

    consoletest::ConsoleAppBackend fixture;
    CSorvane10App& app = fixture.app;
    CMasterConfig& config = app.m_config;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    StatusLine status{pane};
    CMainFrameModel frame{app.m_config, fixture.backend, prompt, status};
    CSettingsSaver saver{app.m_config, fixture.backend, frame, prompt, status};
    CViewSettingsReceiveAttachments page{config, prompt};
    EditableListModel blacklist{page.BlacklistEvents()};
    EditableListModel whitelist{page.WhitelistEvents()};
};

TEST_F(AttachmentsPageTest, ListBoxesShowTheStoredTypes)
{
    EXPECT_EQ(blacklist.Entries(), (Types{"exe", "com"}));
    EXPECT_EQ(whitelist.Entries(), (Types{"pdf"}));
    EXPECT_EQ(page.Shown().fileTypes, "Whitelist");  // ScanAllExceptGoods 1 by default
}

// A type is stored as the spam-lists file reads it; a text that is no type is taken and marked.
TEST_F(AttachmentsPageTest, TypesAreStoredAsTheSpamListsFileReadsThem)
{
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused with a message
        bool marked;
    };
    const Case cases[] = {{"zip", "zip", false},         {" .EXE ", "exe", false}, {"*.PDF", "pdf", false},
                          {"..tar.gz", "tar.gz", true},  {".", nullptr, false},    {" . ", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        const Types before = config.m_goodTypes;
        const std::size_t messages = prompt.shown.size();
        whitelist.UserAdded(c.typed);
        Types expected = before;
        if (c.stored != nullptr)
            expected.push_back(c.stored);
        EXPECT_EQ(config.m_goodTypes, expected);
        EXPECT_EQ(whitelist.Entries(), expected);
        EXPECT_EQ(prompt.shown.size(), messages + (c.stored == nullptr ? 1 : 0));
        if (c.stored != nullptr) {
            EXPECT_EQ(whitelist.IsMarked(whitelist.Count() - 1), c.marked);
        }
    }
    // What was stored is what the extension test compares.
    config.ScanAllExceptGoods = 1;
    EXPECT_FALSE(config.IsAttachmentTypeBlocked("exe"));
    EXPECT_FALSE(config.IsAttachmentTypeBlocked("PDF"));
}

// Fault guarded: the page stored "tar.gz" and "*.*" as typed, and the lists blocked nothing by
// them. Such an entry is now marked and named with its mend, and a save writes nothing until it
// is mended; the mended entry is stored as a type and the save goes.
TEST_F(AttachmentsPageTest, AnEntryThatIsNoTypeIsMarkedAndNotSavedUntilMended)
{
    int told = 0;
    page.m_listsChanged = [&told] { ++told; };
    blacklist.UserAdded("tar.gz");
    EXPECT_EQ(config.m_badTypes, (Types{"exe", "com", "tar.gz"}));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(blacklist.IsMarked(2));
    EXPECT_FALSE(blacklist.IsMarked(0) || whitelist.IsMarked(0));
    const std::string marked = "Blacklist \"tar.gz\": a type is the text after the last dot of a file name, such as gz";
    EXPECT_EQ(MarkedTypesText(config), marked);
    EXPECT_EQ(page.MarkedListsText(), PageText(string_id::kAttachmentTypesMarked, {marked}));

    EXPECT_FALSE(Save());
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().text, "The configuration was not saved:\n" +
                                            PageText(string_id::kAttachmentTypesNotSaved, {marked}));
    EXPECT_FALSE(fs::exists(SpamLists()));
    EXPECT_EQ(config.m_bModified, 1);

    blacklist.UserRenamed(2, "*.GZ");
    EXPECT_EQ(config.m_badTypes, (Types{"exe", "com", "gz"}));
    EXPECT_EQ(blacklist.Entries(), config.m_badTypes);
    EXPECT_FALSE(blacklist.IsMarked(2));
    EXPECT_EQ(page.MarkedListsText(), "");
    EXPECT_EQ(told, 2);
    ASSERT_TRUE(Save());
    EXPECT_NE(testsupport::ReadFileText(SpamLists()).find("<BAD TYPE=\"gz\""), std::string::npos);
}

// A file written by hand with an entry that is no type: the page shows the lists with the entry
// marked and takes edits. A save without a list edit leaves the file as it is; one after a list
// edit is refused while the entry is there, and writes the lists once it is mended.
TEST_F(AttachmentsPageTest, AFileWithAnEntryThatIsNoTypeIsShownMarkedAndMendedHere)
{
    const std::string file =
        "<Sorvane><AttachmentList><GOOD TYPE=\".pdf\"/><BAD TYPE=\"exe\"/><BAD TYPE=\"*.*\"/></AttachmentList></Sorvane>";
    testsupport::WriteFileText(SpamLists(), file);
    (void)config.LoadSpamListsXML("", {app.m_logging, app.m_strProgramFolder});
    ASSERT_NE(config.m_attachmentListsFault, "");
    page.AttachLists(blacklist, whitelist);
    EXPECT_TRUE(page.ListsEditable());
    EXPECT_EQ(blacklist.Entries(), (Types{"exe", "*"}));
    EXPECT_EQ(whitelist.Entries(), (Types{"pdf"}));
    EXPECT_TRUE(blacklist.IsMarked(1));
    EXPECT_NE(page.MarkedListsText(), "");

    page.Edited().notifyPM = true;
    page.OnPropertyChanged("notifyPM");
    ASSERT_TRUE(Save());
    EXPECT_EQ(testsupport::ReadFileText(SpamLists()), file);

    whitelist.UserAdded("txt");
    EXPECT_FALSE(Save());
    EXPECT_EQ(testsupport::ReadFileText(SpamLists()), file);

    blacklist.UserRenamed(1, "scr");
    ASSERT_TRUE(Save());
    CMasterConfig reloaded;
    reloaded.m_strDataFolder = app.m_strDataFolder;
    ASSERT_EQ(reloaded.LoadSpamListsXML("", {app.m_logging, app.m_strProgramFolder}), 1);
    EXPECT_EQ(reloaded.m_attachmentListsFault, "");
    EXPECT_EQ(reloaded.m_goodTypes, (Types{"pdf", "txt"}));
    EXPECT_EQ(reloaded.m_badTypes, (Types{"exe", "scr"}));
}

TEST_F(AttachmentsPageTest, RenameAndRemoveChangeTheEntryAtTheirPosition)
{
    blacklist.UserRenamed(1, ".scr");
    EXPECT_EQ(config.m_badTypes, (Types{"exe", "scr"}));
    blacklist.UserRenamed(0, " . ");  // refused: the entry keeps its text
    EXPECT_EQ(config.m_badTypes, (Types{"exe", "scr"}));
    EXPECT_EQ(blacklist.Entries(), (Types{"exe", "scr"}));
    prompt.answers = {false, true};
    blacklist.UserSelect(0);
    EXPECT_FALSE(blacklist.UserDelete(prompt));
    EXPECT_EQ(config.m_badTypes, (Types{"exe", "scr"}));
    EXPECT_TRUE(blacklist.UserDelete(prompt));
    EXPECT_EQ(config.m_badTypes, (Types{"scr"}));
    EXPECT_EQ(config.m_goodTypes, (Types{"pdf"}));
    EXPECT_EQ(config.m_bModified, 1);
}

// An emptied list, events naming no entry and a double commit: each box keeps showing exactly
// its own stored list, and the other list is never touched.
TEST_F(AttachmentsPageTest, EmptiedListAndIndexesOutsideItKeepBoxAndListInStep)
{
    prompt.answers = {true, true};
    blacklist.UserSelect(0);
    while (blacklist.UserDelete(prompt)) {
    }
    EXPECT_FALSE(blacklist.UserDelete(prompt));
    for (int index : {-1, 0, 3}) {
        page.BlacklistEvents().OnItemRemoved(index);
        page.BlacklistEvents().OnItemRenamed(index);
        page.BlacklistEvents().OnItemAdded(index);
        page.BlacklistEvents().OnSelectionChanged(index);
    }
    blacklist.UserRenamed(0, "bat");
    blacklist.UserAdded(".bat");
    page.CommitSettings();
    page.CommitSettings();
    EXPECT_EQ(config.m_badTypes, (Types{"bat"}));
    EXPECT_EQ(blacklist.Entries(), config.m_badTypes);
    EXPECT_EQ(config.m_goodTypes, (Types{"pdf"}));
    EXPECT_EQ(whitelist.Entries(), config.m_goodTypes);
}

TEST_F(AttachmentsPageTest, AListEditRewritesTheSpamListsFileASwitchOnlySaveDoesNot)
{
    page.Edited().extract = true;
    page.OnPropertyChanged("extract");
    ASSERT_TRUE(Save());
    EXPECT_EQ(config.ExtractAttachments, 1);
    EXPECT_FALSE(fs::exists(SpamLists()));

    blacklist.UserAdded("bat");
    ASSERT_TRUE(Save());
    const std::string written = testsupport::ReadFileText(SpamLists());
    EXPECT_NE(written.find("<BAD TYPE=\"bat\""), std::string::npos) << written;
    EXPECT_NE(written.find("<GOOD TYPE=\"pdf\""), std::string::npos) << written;

    const auto stamp = fs::last_write_time(SpamLists());
    fs::last_write_time(SpamLists(), stamp - std::chrono::hours(1));
    page.Edited().notifyPM = true;
    ASSERT_TRUE(Save());
    EXPECT_EQ(fs::last_write_time(SpamLists()), stamp - std::chrono::hours(1));

    CMasterConfig reloaded;
    reloaded.m_strDataFolder = app.m_strDataFolder;
    ASSERT_EQ(reloaded.LoadSpamListsXML("", {app.m_logging, app.m_strProgramFolder}), 1);
    EXPECT_EQ(reloaded.m_badTypes, (Types{"exe", "com", "bat"}));
}

TEST(AttachmentFileTypes, OptionTextsMapByIndexAndAnUnknownTextExtractsTheFewest)
{
    struct Case {
        const char* text;
        int scanAllExceptGoods;
    };
    const Case cases[] = {{"Whitelist", 1}, {"Blacklist", 0}, {"WHITELIST", 1}, {"whitelist", 1},
                          {"Weissliste", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        consoletest::ConsoleAppBackend fixture;
        consoletest::ScriptedPrompt prompt;
        CViewSettingsReceiveAttachments page(fixture.app.m_config, prompt);
        page.InitialUpdate();
        page.Edited().fileTypes = c.text;
        page.CommitSettings();
        EXPECT_EQ(fixture.app.m_config.ScanAllExceptGoods, c.scanAllExceptGoods);
    }
    EXPECT_EQ(OptionIndex({"No", "After Archiving", "Without Archiving"}, "without archiving", 0), 2);
    EXPECT_EQ(OptionIndex({"No", "After Archiving", "Without Archiving"}, "Sometimes", 0), 0);
}

// While the spam-lists file cannot be read the lists are never written: the page shows the fault
// instead of lists and takes no edit of them (the switches stay), and a save leaves the file.
TEST(AttachmentsPageUnreadable, ShowsTheFaultAndTakesNoEditOfTheLists)
{
    consoletest::ConsoleAppBackend fixture;
    CMasterConfig& config = fixture.app.m_config;
    const std::string file = fixture.app.m_strDataFolder + "TelmoraSpamLists.xml";
    testsupport::WriteFileText(file, "<Sorvane><AttachmentList><GOOD type=\"pdf\"/></AttachmentList></Sorvane>");
    config.LoadSpamListsXML("", {fixture.app.m_logging, fixture.app.m_strProgramFolder});
    consoletest::ScriptedPrompt prompt;
    CViewSettingsReceiveAttachments page{config, prompt};
    EditableListModel blacklist{page.BlacklistEvents()};
    EditableListModel whitelist{page.WhitelistEvents()};
    page.InitialUpdate();
    page.AttachLists(blacklist, whitelist);

    EXPECT_FALSE(page.ListsEditable());
    EXPECT_EQ(page.UnreadableListsText(), PageText(string_id::kSpamListsUnreadable,
                                                   {"The spam-lists file " + file + " cannot be read (<AttachmentList> "
                                                    "entry 1, <GOOD type=\"pdf\"/>, is not <GOOD TYPE=\"...\"/> or "
                                                    "<BAD TYPE=\"...\"/>)"}));
    EXPECT_TRUE(blacklist.Entries().empty() && whitelist.Entries().empty());
    whitelist.UserAdded("pdf");
    EXPECT_TRUE(config.m_goodTypes.empty());
    EXPECT_EQ(config.m_bAttachmentListsChanged, 0);
    EXPECT_EQ(config.m_bModified, 0);
}

}  // namespace
