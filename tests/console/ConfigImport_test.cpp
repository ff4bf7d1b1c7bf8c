/*
 * Tests ImportConfiguration, which reads a configuration from another folder into a running
 * application object, and ImportStartFolder, which picks the folder a browser opens at. Each
 * source folder comes from ImportFolder, where a second application writes its master XML holding
 * one account; a test may then add or spoil files next to it. The checks read the receiving
 * application's flags (m_bModified, m_bAttachmentListsChanged, m_bNoConfiguration) and its data
 * folder. An import only marks the configuration modified, and a later save writes it; one test
 * runs that save through the backend.
 */
#include "console/backend/ConfigImport.h"

#include <gtest/gtest.h>

#include "ConsoleApp.h"
#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "testsupport/FileText.h"

using namespace console;

namespace {

// A folder holding a main file with the account "imported", written by another configuration.
struct ImportFolder {
    ImportFolder()
    {
        // The second application works on the temporary folder itself, so WriteMasterXml puts its
        // main file there. The member is built before this body runs, so the folder already
        // exists.
        CSorvane10App other(folder.Path().string());
        EXPECT_TRUE(other.m_config.AddAccount("imported").Ok());
        const CMasterConfig::FileContext files{other.m_logging, other.m_strProgramFolder};
        EXPECT_TRUE(other.m_config.WriteMasterXml(files).Ok());
    }
    testsupport::TempDir folder;
};

TEST(ConfigImportTest, MainFileWithItsListsIsImportedAndMarkedModified)
{
    ImportFolder source;
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    ASSERT_TRUE(ImportConfiguration(app, source.folder.Path().string()).Ok());
    EXPECT_NE(app.m_config.FindAccountByName("imported"), nullptr);
    EXPECT_EQ(app.m_bNoConfiguration, 0);
    EXPECT_EQ(app.m_config.m_bModified, 1);
    EXPECT_EQ(app.m_config.m_bAttachmentListsChanged, 1);
    EXPECT_FALSE(std::filesystem::exists(app.m_strDataFolder + "TelmoraSorvane.xml"));  // only the save writes
}

// Fault guarded: the import marked the attachment lists changed whatever it read, so the next save
// wrote the empty lists of a spam-lists file it could not read over the data folder's own.
TEST(ConfigImportTest, ListsThatCannotBeReadAreNotSavedOverTheDataFoldersFile)
{
    ImportFolder source;
    // The file stops before its closing tags, so it cannot be read. The import must still succeed
    // and leave the lists unmarked.
    testsupport::WriteFileText(source.folder.Path() / "TelmoraSpamLists.xml", "<Sorvane><AttachmentList><GOOD type=\"pdf\"/>");
    consoletest::ConsoleAppBackend fixture;
    CSorvane10App& app = fixture.app;
    const std::string own = "<Sorvane><AttachmentList><GOOD TYPE=\"pdf\"/></AttachmentList></Sorvane>";
    testsupport::WriteFileText(app.m_strDataFolder + "TelmoraSpamLists.xml", own);
    // The application reads its own lists before the import, so the later save has something of
    // its own to keep.
    app.m_config.LoadSpamListsXML("", {app.m_logging, app.m_strProgramFolder});

    ASSERT_TRUE(ImportConfiguration(app, source.folder.Folder()).Ok());
    EXPECT_EQ(app.m_config.m_bAttachmentListsChanged, 0);
    // rfind with start position 0 returns 0 only when the fault text begins with the file's full
    // path.
    EXPECT_EQ(app.m_config.m_spamListsFault.rfind("the spam-lists file " + source.folder.Folder() + "TelmoraSpamLists.xml", 0),
              0u);
    EXPECT_TRUE(fixture.backend.SaveConfiguration().Ok());
    EXPECT_EQ(testsupport::ReadFileText(app.m_strDataFolder + "TelmoraSpamLists.xml"), own);
}

TEST(ConfigImportTest, LegacyFileIsTakenWhenBothAreThere)
{
    ImportFolder source;
    // The legacy file is spoiled. Because it is taken over the main file, the account written into
    // TelmoraSorvane.xml never arrives. The import still reports success and marks the
    // configuration modified.
    testsupport::WriteFileText(source.folder.Path() / "zanticfg.xml", "<not a configuration");
    consoletest::ConsoleApp fixture;
    ASSERT_TRUE(ImportConfiguration(fixture.app, source.folder.Folder()).Ok());
    EXPECT_EQ(fixture.app.m_config.FindAccountByName("imported"), nullptr);
    EXPECT_EQ(fixture.app.m_config.m_bModified, 1);
}

TEST(ConfigImportTest, FolderWithoutEitherFileNamesBoth)
{
    testsupport::TempDir empty;
    consoletest::ConsoleApp fixture;
    const auto imported = ImportConfiguration(fixture.app, empty.Folder());
    ASSERT_FALSE(imported.Ok());
    // When neither file exists, the error names both candidate paths, legacy first, each under the
    // chosen folder. A failed import sets m_bNoConfiguration and leaves m_bModified clear.
    EXPECT_EQ(imported.Error().text, "Config file not found: " + empty.Folder() + "zanticfg.xml or " + empty.Folder() +
                                         "TelmoraSorvane.xml");
    EXPECT_EQ(fixture.app.m_bNoConfiguration, 1);
    EXPECT_EQ(fixture.app.m_config.m_bModified, 0);
}

TEST(ConfigImportTest, BrowserStartsAboveTheProgramsDataFolder)
{
    // For this data folder the result is the folder one level up. The second data folder yields an
    // empty string.
    EXPECT_EQ(ImportStartFolder("/var/lib/dravel/Telmora Sorvane 10/"), "/var/lib/dravel/");
    EXPECT_EQ(ImportStartFolder("/srv/sorvane/"), "");
}

}  // namespace
