// CPluginsPage: the model of the plug-ins page. It lists the configured plug-ins (the plug-in
// settings table) by name and shows the selected one's Active flag and type. Both the list and
// the rows are read-only: a renamed entry would no longer match its loaded plug-in, and the
// main file keeps no plug-in section, so an Active edited here would be lost at the next start
// without a word. "Configuration" opens a loaded plug-in's own settings dialog; "Reload Plugins"
// loads the plug-ins of the program folder when none is loaded yet.
// Main (UI) thread only: plug-ins are called there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"

namespace console {

class CPluginsPage : public CFormViewEx {
public:
    CPluginsPage(CMasterConfig& config, ConsoleBackend& backend);

    const std::vector<std::string>& Names() const { return m_names; }
    // -1, or an index outside the list, selects nothing.
    void Select(int index);
    int Selected() const { return m_selected; }

    // The selected plug-in's rows; nothing while no entry is selected.
    struct SelectedRows {
        bool active;
        int kind;  // a PluginKind value, 0 while the plug-in was never loaded
    };
    std::optional<SelectedRows> Rows() const;

    // Calls the configure entry of the loaded plug-in of the selected entry with `parentWindow`;
    // false (nothing done) when no entry is selected, its plug-in is not loaded or has no
    // configure entry.
    bool Configure(void* parentWindow);
    // Loads the plug-ins when none is loaded; false when some were loaded already.
    bool ReloadPlugins();

protected:
    void Fill() override;

private:
    ConsoleBackend& m_backend;
    std::vector<std::string> m_names;
    int m_selected = -1;
};

}  // namespace console
