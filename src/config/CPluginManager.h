// CPluginManager: the loaded plug-ins and the plug-in settings table. Held by CMasterConfig;
// unloads every plug-in when it dies. One thread.
#pragma once

#include <string>
#include <vector>

#include "config/PluginInfo.h"

class CPluginManager {
public:
    CPluginManager() = default;
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;
    virtual ~CPluginManager();

    void FreePlugins();
    // Sets Active on every table entry of that name (without regard to case).
    void SetPluginActive(const std::string& name, int active);

    int m_nLoaded = 0;
    std::vector<_PLUGININFO> m_settings;
};
