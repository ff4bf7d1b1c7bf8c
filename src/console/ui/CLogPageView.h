// CLogPageView: the window of the log page: the logging rows and, in the group "Archiving", the
// log archiving rows in a settings grid, with the "View Logs" and "Archive Logs Now" buttons.
// The level row is a spin editor over every level the log writer knows. Edited rows go into
// the page model at once (and mark the configuration modified through the grid).
// Main (UI) thread only.
#pragma once

#include "console/model/CLogPage.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CLogPageView : public CPageView {
public:
    CLogPageView(wxWindow* parent, const wxString& name, CLogPage& page, const PageServices& services);

    // The buttons' actions (also what a test presses).
    void ViewLogs() { m_page.ViewLogs(); }
    void ArchiveLogsNow();

private:
    void AppendRows();
    void OnRowChanged(wxPropertyGridEvent& event);

    CLogPage& m_page;
    const PageServices& m_services;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
};

}  // namespace console
