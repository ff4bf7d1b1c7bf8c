// The window of the limits page: a settings grid with the groups "Size" (switch, size in KB,
// start and end time) and "Number" (switch, number). Every edit is handed to the page model,
// which checks and stores the values on the save. Main (UI) thread only.
#pragma once

#include "console/model/CViewSettingsReceiveLimits.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CViewSettingsReceiveLimitsView : public CPageView {
public:
    CViewSettingsReceiveLimitsView(wxWindow* parent, const wxString& name, CViewSettingsReceiveLimits& page,
                                   const PageServices& services);
    CSettingsPropertyGridCtrl& Grid() { return *m_grid; }

private:
    void OnChanged(wxPropertyGridEvent& event);

    CViewSettingsReceiveLimits& m_page;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
};

}  // namespace console
