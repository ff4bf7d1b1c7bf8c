// CPluginsPageView: the window of the plug-ins page: the configured plug-ins in a list that
// cannot be edited, the selected one's Active and type in a read-only settings grid, and the
// "Reload Plugins" and "Configuration" buttons. Main (UI) thread only.
#pragma once

#include <wx/listbox.h>

#include "console/model/CPluginsPage.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CPluginsPageView : public CPageView {
public:
    CPluginsPageView(wxWindow* parent, const wxString& name, CPluginsPage& page, const PageServices& services);

    // Selecting an entry (also what a test does).
    void Select(int index);
    wxListBox& List() { return *m_list; }
    wxPropertyGridManager& Grid() { return *m_grid; }

private:
    void ShowRows();

    CPluginsPage& m_page;
    const PageServices& m_services;
    wxListBox* m_list = nullptr;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
};

}  // namespace console
