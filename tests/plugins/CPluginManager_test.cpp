/*
 * Tests the plug-in manager against shared objects copied into a plugins folder below the program
 * folder: which ones it loads, which it refuses and logs, and that a second LoadPlugins call
 * changes nothing. Refusals cover a plug-in whose load check refuses, a wrong interface version, a
 * missing info export, an over-long name and a missing typed entry. They also cover files or
 * folders that others may write, or that another user owns. FreePlugins unloads newest first, and
 * the test plug-ins record that order in a trace file.
 */
#include "plugins/CPluginManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"
#include "testsupport/ScopedEnv.h"

namespace fs = std::filesystem;

class CPluginManagerTest : public testsupport::ConfigFileTest {
protected:
    // Creates the empty plugins folder inside the program folder the fixture provides.
    CPluginManagerTest() { fs::create_directory(PluginFolder()); }

    fs::path PluginFolder() const { return program.Path() / "plugins"; }
    // Copies each named build of the test plug-in from SORVANE_TEST_PLUGIN_DIR into the plugins
    // folder as name.so, then sets its permissions, which are 0755 unless given.
    void Install(std::initializer_list<const char*> names, fs::perms perms = fs::perms(0755)) const
    {
        for (const char* name : names) {
            const fs::path target = PluginFolder() / (std::string(name) + ".so");
            fs::copy_file(std::string(SORVANE_TEST_PLUGIN_DIR) + name + ".so", target);
            fs::permissions(target, perms);
        }
    }
    static std::vector<std::string> LoadedNames(const CPluginManager& manager)
    {
        std::vector<std::string> names;
        for (const LoadedPlugin& plugin : manager.Loaded())
            names.push_back(plugin.info->name);
        return names;
    }
};

TEST_F(CPluginManagerTest, LoadsOnlyPluginsThatPassEveryCheck)
{
    Install({"goodplugin", "refusing", "wrongversion", "noexport", "longname", "untyped"});
    CPluginManager manager;
    EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
    EXPECT_EQ(LoadedNames(manager), std::vector<std::string>{"goodplugin"});
    EXPECT_EQ(manager.m_nLoaded, 1);
    // Each refused file must be named in the log. The build without the expected export is refused
    // with the loader's undefined-symbol message.
    const std::string logged = testsupport::LogText(data.Folder());
    for (const char* refused : {"refusing.so", "wrongversion.so", "noexport.so", "longname.so", "untyped.so"})
        EXPECT_NE(logged.find(refused), std::string::npos) << refused;
    EXPECT_NE(logged.find("undefined symbol: GetTemplatePluginInfo"), std::string::npos) << logged;
}

TEST_F(CPluginManagerTest, SecondLoadPluginsChangesNothing)
{
    Install({"goodplugin"});
    CPluginManager manager;
    EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
    Install({"secondplugin"});
    // The second call returns false and does not pick up secondplugin, which was installed after
    // the first call.
    EXPECT_FALSE(manager.LoadPlugins(program.Folder(), log));
    EXPECT_EQ(manager.m_nLoaded, 1);
}

TEST_F(CPluginManagerTest, MissingFolderLoadsNothing)
{
    fs::remove(PluginFolder());
    CPluginManager manager;
    EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
    EXPECT_TRUE(manager.Loaded().empty());
}

TEST_F(CPluginManagerTest, PluginOthersMayWriteIsRefused)
{
    // 0757 lets others write to goodplugin and 0775 lets the group write to secondplugin; neither
    // file is loaded.
    Install({"goodplugin"}, fs::perms(0757));
    Install({"secondplugin"}, fs::perms(0775));
    CPluginManager manager;
    EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
    EXPECT_TRUE(manager.Loaded().empty());
    EXPECT_NE(testsupport::LogText(data.Folder()).find("goodplugin.so: the file may be written by others"),
              std::string::npos);
}

// Whoever owns the file could replace it with code that then runs with the program's rights.
TEST_F(CPluginManagerTest, PluginOwnedByAnotherUserIsRefused)
{
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root, so that they can hand files to nobody";
    Install({"goodplugin", "secondplugin"});
    // Hands goodplugin to user 65534 while secondplugin stays with root, so only secondplugin
    // loads.
    ASSERT_EQ(::chown((PluginFolder() / "goodplugin.so").c_str(), 65534, 65534), 0);
    CPluginManager manager;
    EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
    EXPECT_EQ(LoadedNames(manager), std::vector<std::string>{"secondplugin"});
    EXPECT_NE(testsupport::LogText(data.Folder())
                  .find("goodplugin.so: the file is owned by user 65534, neither root nor the user the program runs as"),
              std::string::npos);
}

TEST_F(CPluginManagerTest, PluginInAFolderOwnedByAnotherUserIsRefused)
{
    Install({"goodplugin"});
    // The plugins folder and the program folder above it are checked in turn. Ownership goes back
    // to root before the next round, so each round tests one folder alone.
    for (const fs::path& folder : {PluginFolder(), program.Path()}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        CPluginManager manager;
        EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
        EXPECT_TRUE(manager.Loaded().empty());
        // Loading the one file directly is refused as well, not only the folder scan.
        EXPECT_FALSE(manager.LoadPlugin((PluginFolder() / "goodplugin.so").string()).Ok());
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    }
}

TEST_F(CPluginManagerTest, PluginFolderOthersMayWriteIsRefused)
{
    Install({"goodplugin"});
    fs::permissions(PluginFolder(), fs::perms(0777));
    CPluginManager manager;
    EXPECT_TRUE(manager.LoadPlugins(program.Folder(), log));
    EXPECT_TRUE(manager.Loaded().empty());
    EXPECT_FALSE(manager.LoadPlugin((PluginFolder() / "goodplugin.so").string()).Ok());
}

TEST_F(CPluginManagerTest, PluginsAreUnloadedNewestFirst)
{
    const std::string trace = data.Folder() + "trace.txt";
    testsupport::ScopedEnv env("SORVANE_TEST_PLUGIN_TRACE", trace.c_str());
    Install({"goodplugin", "secondplugin"});
    CPluginManager manager;
    ASSERT_TRUE(manager.LoadPlugins(program.Folder(), log));
    // Loaded lists the newest plug-in first, the lookup by name ignores case, and the trace file
    // shows the unload order.
    EXPECT_EQ(LoadedNames(manager), (std::vector<std::string>{"secondplugin", "goodplugin"}));
    EXPECT_NE(manager.FindLoadedPlugin("GOODPLUGIN"), nullptr);
    manager.FreePlugins();
    EXPECT_TRUE(manager.Loaded().empty());
    EXPECT_EQ(manager.m_nLoaded, 0);
    EXPECT_EQ(testsupport::ReadFileText(trace), "unload secondplugin\nunload goodplugin\n");
}
