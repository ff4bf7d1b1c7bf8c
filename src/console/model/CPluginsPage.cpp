/*
 * Lists the configured plugins by name and keeps one selection. For that selection it reads the
 * plugin's settings and can open its configuration dialog; it can also reload all plugins through
 * the backend.
 */
#include "console/model/CPluginsPage.h"

#include "config/CMasterConfig.h"

namespace console {

CPluginsPage::CPluginsPage(CMasterConfig& config, ConsoleBackend& backend) : CFormViewEx(config), m_backend(backend) {}

void CPluginsPage::Fill()
{
    m_names.clear();
    for (const _PLUGININFO& entry : Config().m_pluginManager.m_settings)
        m_names.emplace_back(entry.name);
    // Every fill drops the selection, since the names may have changed.
    m_selected = -1;
}

void CPluginsPage::Select(int index)
{
    m_selected = index >= 0 && index < static_cast<int>(m_names.size()) ? index : -1;
}

std::optional<CPluginsPage::SelectedRows> CPluginsPage::Rows() const
{
    const std::vector<_PLUGININFO>& settings = Config().m_pluginManager.m_settings;
    // Checked against the settings list itself, whose length may differ from the names read at
    // Fill.
    if (m_selected < 0 || m_selected >= static_cast<int>(settings.size()))
        return std::nullopt;
    const _PLUGININFO& entry = settings[static_cast<size_t>(m_selected)];
    return SelectedRows{entry.Active != 0, entry.kind};
}

bool CPluginsPage::Configure(void* parentWindow)
{
    if (m_selected < 0)
        return false;
    // Looked up by the name captured at Fill; false when no loaded plugin has that name or it has
    // no configure entry.
    const LoadedPlugin* plugin = Config().m_pluginManager.FindLoadedPlugin(m_names[static_cast<size_t>(m_selected)]);
    if (plugin == nullptr || plugin->info->configure == nullptr)
        return false;
    plugin->info->configure(parentWindow);
    return true;
}

bool CPluginsPage::ReloadPlugins()
{
    // Answers what the backend's load reports; the names list is not refreshed here.
    return m_backend.LoadPlugins();
}

}  // namespace console
