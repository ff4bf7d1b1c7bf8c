// CViewSettingsDB: the window of the database page: the settings grid of the statistics
// database and the "Connection Test" button beside it. A grid edit is stored in the model's
// rows before the model hears of it; the database options are shown again after the model
// listed them anew. Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/propgrid/propgrid.h>

#include "console/model/CDatabasePage.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CSettingsPropertyGridCtrl;

class CViewSettingsDB : public CPageView {
public:
    CViewSettingsDB(wxWindow* parent, const wxString& name, CDatabasePage& model, const PageServices& services);

    // Sizes the caption column to the captions, now that the grid has its size.
    void OnShown() override;
    CSettingsPropertyGridCtrl& Grid() { return *m_grid; }
    wxButton& TestButton() { return *m_button; }

private:
    void CreatePropertyGrid();
    void OnChanging(wxPropertyGridEvent& event);
    void ShowDatabaseOptions();
    void OnConnectionTest();

    CDatabasePage& m_model;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
    wxButton* m_button = nullptr;
};

}  // namespace console
