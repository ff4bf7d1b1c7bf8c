/*
 * Destruction goes through FreePlugins, which resets the loaded count; SetPluginActive updates
 * every settings entry matching a name.
 */
#include "config/CPluginManager.h"

#include "util/Text.h"

CPluginManager::~CPluginManager()
{
    FreePlugins();
}

void CPluginManager::FreePlugins()
{
    m_nLoaded = 0;
}

void CPluginManager::SetPluginActive(const std::string& name, int active)
{
    for (_PLUGININFO& entry : m_settings)
        if (util::EqualsNoCase(entry.name, name))
            entry.Active = active;
}
