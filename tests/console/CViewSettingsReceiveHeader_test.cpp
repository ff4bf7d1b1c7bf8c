/*
 * Tests the page that lists preparsed header fields. Each case fills the configuration with the
 * default list, opens the page with InitialUpdate, and drives it through NewField, RenameField,
 * DeleteField, SetChecked and CommitSettings. It then checks the page's rows, the configuration's
 * m_preparsed list, the modified flag and the messages the scripted prompt recorded. Added and
 * renamed rows reach m_preparsed at once, while check boxes reach it only on CommitSettings.
 * Several cases write the configuration file and read it into a fresh CMasterConfig to see what
 * survives the round trip.
 */
#include "console/model/CViewSettingsReceiveHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFakes.h"
#include "PageFixture.h"

using namespace console;

namespace {

class HeaderFieldsPageTest : public ::testing::Test {
protected:
    // The defaults must be in the configuration before InitialUpdate builds the rows from it, so
    // every test starts from the twelve default rows.
    HeaderFieldsPageTest()
    {
        config.SetDefaultPreparsedHeaders();
        page.InitialUpdate();
    }
    // The page's rows as "name" or "name*" for a checked one.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (const auto& field : page.Fields())
            rows.push_back(field.name + (field.checked ? "*" : ""));
        return rows;
    }
    // Returns the index of the first row whose name matches exactly, or -1 when none does; -1 is
    // also what the tests pass as "no row".
    int RowOf(const std::string& name) const
    {
        for (std::size_t index = 0; index < page.Fields().size(); ++index)
            if (page.Fields()[index].name == name)
                return static_cast<int>(index);
        return -1;
    }
    // Bundles the fixture's logging and program folder as the context that WriteMasterXml and
    // ReadMasterXml take.
    CMasterConfig::FileContext Files() const { return {fixture.logging, fixture.programFolder}; }

    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    consoletest::ScriptedPrompt prompt;
    // Declared after config and prompt, so both are set before the page is built from them.
    CViewSettingsReceiveHeader page{config, prompt};
};

TEST_F(HeaderFieldsPageTest, ShowsTheDefaultListInOrderWithToCcAndBccChecked)
{
    const std::vector<std::string> expected = {"TO*",        "CC*",           "BCC*",        "X-RCPT-TO",
                                               "X-ENVELOPE-TO", "X-RECIPIENT", "X-TO",        "DELIVERED-TO",
                                               "ENVELOPE-TO", "RECEIVED",      "X-LYRIS-Message-ID", "X-ORIGINAL-TO"};
    // Only TO, CC and BCC are checked; opening the page alone must leave m_bModified at 0.
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(config.m_bModified, 0);
}

TEST_F(HeaderFieldsPageTest, NamesAreCheckedBeforeTheyAreStoredAndSurviveTheConfigurationFile)
{
    ASSERT_TRUE(page.NewField());
    // The new row is the last one, so its index is the count minus one: 12 with the twelve
    // defaults.
    const int row = static_cast<int>(page.Fields().size()) - 1;
    struct Case {
        const char* typed;
        bool accepted;
    };
    // A refused name keeps the previous one, which the later cases build on.
    const Case cases[] = {
        {"X-Spam-To", true},  {"X Spam", false},    {"X:Spam", false}, {"", false},
        {"TO", false},        {"x-spam-to", true},  {"Ämter", false},  {"1X", false},
        {"X_List.To", true},
    };
    // Each case compares against the header stored before the rename. An accepted name replaces it
    // verbatim and shows no message; a refused one keeps it and shows exactly one message. A row
    // may retype its own name in another case, as "x-spam-to" after "X-Spam-To" shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        const std::string before = config.m_preparsed.back().header;
        const std::size_t messages = prompt.shown.size();
        EXPECT_EQ(page.RenameField(row, c.typed), c.accepted);
        EXPECT_EQ(config.m_preparsed.back().header, c.accepted ? std::string(c.typed) : before);
        EXPECT_EQ(prompt.shown.size(), messages + (c.accepted ? 0 : 1));
    }
    // A second user field may not take the first one's name in another case.
    ASSERT_TRUE(page.NewField());
    EXPECT_FALSE(page.RenameField(row + 1, "x_list.TO"));
    EXPECT_TRUE(page.RenameField(row + 1, "X-Other"));

    // CommitSettings runs before the write so the checked states are stored; the reloaded list
    // then holds the twelve defaults plus the two user rows at 12 and 13.
    page.CommitSettings();
    ASSERT_TRUE(config.WriteMasterXml(Files()).Ok());
    CMasterConfig reloaded;
    reloaded.ReadMasterXml(fixture.dataFolder + "TelmoraSorvane.xml", Files());
    ASSERT_EQ(reloaded.m_bLoaded, 1) << reloaded.m_strLoadError;
    ASSERT_EQ(reloaded.m_preparsed.size(), 14u);
    EXPECT_EQ(reloaded.m_preparsed[12].header, "X_List.To");
    EXPECT_EQ(reloaded.m_preparsed[12].enabled, 1);
    EXPECT_EQ(reloaded.m_preparsed[13].header, "X-Other");
}

TEST_F(HeaderFieldsPageTest, NewTwiceWithoutRenamingAddsOneRowAndSaysWhy)
{
    // A second NewField while the placeholder row is still unnamed is refused with one message and
    // adds nothing, so rows and stored list both stay at 13. Once row 12 is renamed, New works
    // again and the placeholder reappears at the end.
    EXPECT_TRUE(page.NewField());
    EXPECT_EQ(config.m_bModified, 1);
    EXPECT_FALSE(page.NewField());
    EXPECT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(page.Fields().size(), 13u);
    EXPECT_EQ(config.m_preparsed.size(), 13u);
    ASSERT_TRUE(page.RenameField(12, "X-First"));
    EXPECT_TRUE(page.NewField());
    EXPECT_EQ(config.m_preparsed.back().header, CViewSettingsReceiveHeader::kNewFieldName);
}

// "New" names its row "new field name"; a row left with that name (no XML name) stays out of
// the saved file, which the program reads back whole.
TEST_F(HeaderFieldsPageTest, NewFieldIsNamedNewFieldNameWithBlanks)
{
    ASSERT_TRUE(page.NewField());
    EXPECT_EQ(Rows().back(), "new field name*");
    EXPECT_EQ(config.m_preparsed.back().header, "new field name");
    // Written without CommitSettings.
    ASSERT_TRUE(config.WriteMasterXml(Files()).Ok());
    CMasterConfig reloaded;
    reloaded.ReadMasterXml(fixture.dataFolder + "TelmoraSorvane.xml", Files());
    ASSERT_EQ(reloaded.m_bLoaded, 1) << reloaded.m_strLoadError;
    EXPECT_EQ(reloaded.m_preparsed.size(), 12u);
    // The placeholder row stays on the page after the write and can still be renamed, but typing
    // the placeholder text back is refused.
    ASSERT_TRUE(page.RenameField(12, "X-Mine"));
    EXPECT_FALSE(page.RenameField(12, "new field name")) << "the placeholder is no name to type";
}

TEST_F(HeaderFieldsPageTest, BuiltInRowsKeepTheirNamesAndStay)
{
    // X-TO and TO are built-in defaults: the name cannot change, the row cannot be deleted, and -1
    // (no selection) deletes nothing, so the list stays at twelve.
    const int xTo = RowOf("X-TO");
    EXPECT_FALSE(page.RenameField(xTo, "X-Mine"));
    EXPECT_FALSE(page.DeleteField(RowOf("TO")));
    EXPECT_FALSE(page.DeleteField(-1));
    EXPECT_EQ(config.m_preparsed[static_cast<std::size_t>(xTo)].header, "X-TO");
    EXPECT_EQ(config.m_preparsed.size(), 12u);
}

TEST_F(HeaderFieldsPageTest, DeletingAUserFieldRemovesExactlyThatRow)
{
    // Adds user rows at 12, 13 and 14, renaming each right after NewField because a second New is
    // refused while the placeholder is unnamed.
    for (const char* name : {"X-A", "X-B", "X-C"}) {
        ASSERT_TRUE(page.NewField());
        ASSERT_TRUE(page.RenameField(static_cast<int>(page.Fields().size()) - 1, name));
    }
    // Deleting row 13 moves X-C from 14 to 13 in both the stored list and the page's rows.
    EXPECT_TRUE(page.DeleteField(RowOf("X-B")));
    ASSERT_EQ(config.m_preparsed.size(), 14u);
    EXPECT_EQ(config.m_preparsed[12].header, "X-A");
    EXPECT_EQ(config.m_preparsed[13].header, "X-C");
    EXPECT_EQ(page.Fields()[13].name, "X-C");
}

// Rows that do not exist (no selection, past the end, a row just deleted) change nothing, and a
// second commit writes the same: the page's rows and the stored list stay one to one.
TEST_F(HeaderFieldsPageTest, RowsOutsideTheListChangeNothing)
{
    ASSERT_TRUE(page.NewField());
    const int added = static_cast<int>(page.Fields().size()) - 1;
    ASSERT_TRUE(page.RenameField(added, "X-Mine"));
    EXPECT_TRUE(page.DeleteField(added));
    // -1 is no selection, added is the row just deleted and now one past the end, and 40 is far
    // past the end; none may change a row or show a message.
    for (int index : {-1, added, 40}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(page.DeleteField(index));
        EXPECT_FALSE(page.RenameField(index, "X-Ghost"));
        page.SetChecked(index, false);
    }
    // Committing twice must still leave rows and stored list matched index by index.
    page.CommitSettings();
    page.CommitSettings();
    ASSERT_EQ(page.Fields().size(), config.m_preparsed.size());
    for (std::size_t index = 0; index < page.Fields().size(); ++index) {
        EXPECT_EQ(page.Fields()[index].name, config.m_preparsed[index].header);
        EXPECT_EQ(page.Fields()[index].checked, config.m_preparsed[index].enabled != 0);
    }
    // The default TO row is still enabled after all of this.
    EXPECT_EQ(config.IsPreparsedHeader("TO"), 1);
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(HeaderFieldsPageTest, AToggleMarksTheConfigurationModifiedAndIsStoredOnSave)
{
    const int cc = RowOf("CC");
    page.SetChecked(cc, false);
    page.OnPropertyChanged("field1");  // what the grid reports for a toggled box
    EXPECT_EQ(config.m_bModified, 1);
    EXPECT_EQ(config.m_preparsed[static_cast<std::size_t>(cc)].enabled, 1);  // not before the save
    page.CommitSettings();
    EXPECT_EQ(config.m_preparsed[static_cast<std::size_t>(cc)].enabled, 0);
    // After the commit, the lookup by name reports CC as not preparsed.
    EXPECT_EQ(config.IsPreparsedHeader("CC"), 0);
}

}  // namespace
