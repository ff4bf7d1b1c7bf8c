#include "console/backend/ConfigImport.h"

#include <gtest/gtest.h>

#include "ConsoleApp.h"
#include "ConsoleFakes.h"
#include "testsupport/FileText.h"

using namespace console;

namespace {

// A folder holding a main file with the account "imported", written by another configuration.
struct ImportFolder {
    ImportFolder()
    {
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

TEST(ConfigImportTest, LegacyFileIsTakenWhenBothAreThere)
{
    ImportFolder source;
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
    EXPECT_EQ(imported.Error().text, "Config file not found: " + empty.Folder() + "zanticfg.xml or " + empty.Folder() +
                                         "TelmoraSorvane.xml");
    EXPECT_EQ(fixture.app.m_bNoConfiguration, 1);
    EXPECT_EQ(fixture.app.m_config.m_bModified, 0);
}

TEST(ConfigImportTest, BrowserStartsAboveTheProgramsDataFolder)
{
    EXPECT_EQ(ImportStartFolder("/var/lib/dravel/Telmora Sorvane 10/"), "/var/lib/dravel/");
    EXPECT_EQ(ImportStartFolder("/srv/sorvane/"), "");
}

}  // namespace
