// CPluginManager: the loaded plug-ins and the plug-in settings table. Held by CMasterConfig;
// unloads every plug-in when it dies. One thread (the main thread: plug-ins are called there).
// Plug-ins are the shared objects "plugins/*.so" of the program folder, speaking the interface
// of include/sorvane_plugin.h. A plug-in is accepted only when its file, its folder and the
// program folder above are owned by root or the user the program runs as, can be written by
// their owner alone, and its record passes the interface checks; a refused one is
// unloaded again and named in the admin log with the reason. Loading never throws.
#pragma once

#include <string>
#include <vector>

#include "plugins/PluginInfo.h"
#include "platform/Result.h"
#include "sorvane_plugin.h"

class CLogging;

struct LoadedPlugin {
    const TemplatePluginInfo* info = nullptr;  // owned by the plug-in, valid while loaded
    GetTemplatePluginInfoFunction getInfo = nullptr;
    void* module = nullptr;  // dlopen handle
    std::string path;
};

class CPluginManager {
public:
    CPluginManager() = default;
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;
    virtual ~CPluginManager();

    // Loads every acceptable "plugins/*.so" of the program folder (ending with '/'). False,
    // doing nothing, when plug-ins are loaded already; true otherwise.
    bool LoadPlugins(const std::string& programFolder, const CLogging& log);
    // Loads and checks one plug-in file; on success it heads the loaded list.
    [[nodiscard]] platform::Result<void> LoadPlugin(const std::string& path);
    // Calls each plug-in's unload entry (newest first), unloads it; the list is empty after.
    void FreePlugins();
    // Sets Active on every table entry of that name (without regard to case).
    void SetPluginActive(const std::string& name, int active);
    // The first loaded plug-in of that name (without regard to case), or null.
    const LoadedPlugin* FindLoadedPlugin(const std::string& name) const;
    // The loaded plug-ins, the most recently loaded first.
    const std::vector<LoadedPlugin>& Loaded() const { return m_loaded; }

    int m_nLoaded = 0;
    std::vector<_PLUGININFO> m_settings;

private:
    std::vector<LoadedPlugin> m_loaded;
};
