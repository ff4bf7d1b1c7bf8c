// The plug-ins page: the configured plug-ins listed with their Active flag and type as the
// table holds them (the page cannot change either, so nothing it shows is lost at the next
// start), "Configuration" only for a loaded plug-in with a settings entry, and "Reload
// Plugins" loading the program folder's plug-ins once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "console/model/CPluginsPage.h"
#include "testsupport/TempDir.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

class PluginsPageTest : public ::testing::Test {
protected:
    PluginsPageTest() : page(fixture.app.m_config, fixture.backend)
    {
        fixture.app.m_strProgramFolder = program.Path().string() + "/";
        AddEntry("goodplugin", 0, PluginKind::Body);
        AddEntry("missing", 1, PluginKind::Header);
    }
    void AddEntry(const char* name, int active, PluginKind kind)
    {
        _PLUGININFO entry;
        std::strncpy(entry.name, name, sizeof entry.name - 1);
        entry.Active = active;
        entry.kind = static_cast<int>(kind);
        fixture.app.m_config.m_pluginManager.m_settings.push_back(entry);
    }
    void InstallGoodPlugin() const
    {
        const fs::path folder = program.Path() / "plugins";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(0755));
        fs::copy_file(std::string(SORVANE_TEST_PLUGIN_DIR) + "goodplugin.so", folder / "goodplugin.so");
        fs::permissions(folder / "goodplugin.so", fs::perms(0755));
    }

    testsupport::TempDir program;
    consoletest::ConsoleAppBackend fixture;
    CPluginsPage page;
};

TEST_F(PluginsPageTest, ListsTheTableWithActiveAndType)
{
    page.InitialUpdate();
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"goodplugin", "missing"}));
    EXPECT_FALSE(page.Rows().has_value());

    struct Row {
        int index;
        bool active;
        PluginKind kind;
    };
    for (const Row& row : {Row{0, false, PluginKind::Body}, Row{1, true, PluginKind::Header}}) {
        page.Select(row.index);
        ASSERT_TRUE(page.Rows().has_value()) << row.index;
        EXPECT_EQ(page.Rows()->active, row.active) << row.index;
        EXPECT_EQ(page.Rows()->kind, static_cast<int>(row.kind)) << row.index;
    }
    page.Select(2);
    EXPECT_EQ(page.Selected(), -1);
    EXPECT_FALSE(page.Rows().has_value());

    // Switching entries and saving leaves every flag as the table had it.
    page.Select(0);
    page.Select(1);
    page.CommitSettings();
    EXPECT_EQ(fixture.app.m_config.m_pluginManager.m_settings[0].Active, 0);
    EXPECT_EQ(fixture.app.m_config.m_pluginManager.m_settings[1].Active, 1);
    EXPECT_EQ(fixture.app.m_config.m_bModified, 0);
}

TEST_F(PluginsPageTest, ConfigurationNeedsALoadedPluginWithASettingsEntry)
{
    InstallGoodPlugin();
    page.InitialUpdate();
    EXPECT_FALSE(page.Configure(nullptr));  // nothing selected
    page.Select(0);
    EXPECT_FALSE(page.Configure(nullptr));  // not loaded yet
    EXPECT_TRUE(page.ReloadPlugins());
    ASSERT_NE(fixture.app.m_config.m_pluginManager.FindLoadedPlugin("goodplugin"), nullptr);
    EXPECT_FALSE(page.Configure(nullptr));  // the test plug-in has no configure entry
    page.Select(1);
    EXPECT_FALSE(page.Configure(nullptr));  // configured, never loaded
}

TEST_F(PluginsPageTest, ReloadPluginsLoadsOnce)
{
    InstallGoodPlugin();
    page.InitialUpdate();
    EXPECT_TRUE(page.ReloadPlugins());
    EXPECT_EQ(fixture.app.m_config.m_pluginManager.Loaded().size(), 1u);
    EXPECT_FALSE(page.ReloadPlugins());
    EXPECT_EQ(fixture.app.m_config.m_pluginManager.Loaded().size(), 1u);
}

TEST(PluginsPageEmptyTest, NoPluginShowsNothing)
{
    consoletest::ConsoleAppBackend fixture;
    CPluginsPage page(fixture.app.m_config, fixture.backend);
    page.InitialUpdate();
    EXPECT_TRUE(page.Names().empty());
    page.Select(0);
    EXPECT_FALSE(page.Rows().has_value());
    EXPECT_FALSE(page.Configure(nullptr));
}

}  // namespace
