/*
 * Tests how plug-in entries in the master XML are merged with the plug-ins actually loaded, and
 * the routing templates that loaded plug-ins add. Each test first copies built test plug-ins into
 * the program folder with Install. It then calls LoadPlugins and only after that ReadMasterXml,
 * because reading matches the file's entries against what is already loaded. The first test also
 * saves and reloads twice, to show that templates come from the plug-ins and do not pile up in the
 * file.
 */
#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"

namespace fs = std::filesystem;

// Plug-in entries and the routing templates made for loaded plug-ins (test plug-ins built
// from tests/config/plugins).
class MasterXmlRoutingTest : public testsupport::ConfigFileTest {
protected:
    // Copies each named shared object into the program's plugins folder;
    // std::filesystem::copy_file throws if the target already exists, so a name may be installed
    // only once per test.
    void Install(std::initializer_list<const char*> names) const
    {
        fs::create_directories(program.Path() / "plugins");
        for (const char* name : names) {
            const fs::path target = program.Path() / "plugins" / (std::string(name) + ".so");
            fs::copy_file(std::string(SORVANE_TEST_PLUGIN_DIR) + name + ".so", target);
            // Sets the mode explicitly (0755 for owner, group and others) instead of relying on
            // whatever mode the copy kept.
            fs::permissions(target, fs::perms(0755));
        }
    }
};

TEST_F(MasterXmlRoutingTest, PluginTemplatesAreNotAddedAgainAfterASave)
{
    Install({"goodplugin", "secondplugin"});
    auto config = NewConfig();
    ASSERT_TRUE(config->m_pluginManager.LoadPlugins(program.Folder(), log));
    config->ReadMasterXml(testsupport::ConfigFixture("TelmoraSorvane-v10.xml").string(), Context());
    const auto& settings = config->m_pluginManager.m_settings;
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_STREQ(settings[0].name, "goodplugin");
    EXPECT_EQ(settings[0].Active, 0);  // from the file
    EXPECT_STREQ(settings[1].name, "secondplugin");
    EXPECT_EQ(settings[1].Active, 1);
    EXPECT_EQ(settings[1].kind, static_cast<int>(PluginKind::Body));
    ASSERT_EQ(config->m_routingTemplates.size(), 4u);
    // The fourth template tests the mail body, which lines up with secondplugin being of the Body
    // kind.
    EXPECT_EQ(config->m_routingTemplates[3].ConditionAttribute[0].Type, MailBody);

    // Each pass writes, builds a fresh configuration, reloads plug-ins and reads back; if reading
    // re-added stored templates, the count would go past 4 on the first or second pass.
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(config->WriteMasterXml(Context()).Ok());
        config = NewConfig();
        ASSERT_TRUE(config->m_pluginManager.LoadPlugins(program.Folder(), log));
        // An empty path reads the main file that WriteMasterXml just produced.
        config->ReadMasterXml("", Context());
        EXPECT_EQ(config->m_routingTemplates.size(), 4u) << "start " << start;
    }
}

TEST_F(MasterXmlRoutingTest, LoadedPluginsAreMatchedByNameEvenWhenCountsAgree)
{
    Install({"goodplugin", "secondplugin"});
    testsupport::WriteFileText(MainFile(), "<sorvan><sorvaneVersion>10.0</sorvaneVersion>"
                                           "<Plugins FileName=\"other1\" Active=\"true\"/>"
                                           "<Plugins FileName=\"other2\" Active=\"true\"/></sorvan>");
    auto config = NewConfig();
    ASSERT_TRUE(config->m_pluginManager.LoadPlugins(program.Folder(), log));
    config->ReadMasterXml("", Context());
    std::vector<std::string> names;
    for (const _PLUGININFO& entry : config->m_pluginManager.m_settings)
        names.push_back(entry.name);
    // The file's entries keep their file order, and both loaded plug-ins are appended because no
    // file entry names them, even though both lists hold two entries.
    EXPECT_EQ(names, (std::vector<std::string>{"other1", "other2", "secondplugin", "goodplugin"}));
}
