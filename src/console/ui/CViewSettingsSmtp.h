// CViewSettingsSmtp: the window of the SMTP servers page: the server list box beside the
// settings grid of the selected server. List events go to the page model first and then
// rebuild the grid; a grid edit is stored in the model's rows before the model hears of it,
// and the rows the model changed in reply (Default server snapping back, User and Password
// enabled by the method) are shown again right after. Main (UI) thread only.
#pragma once

#include "console/model/CSmtpServersPage.h"
#include "console/ui/GridRows.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CCustomListBox;
class CSettingsPropertyGridCtrl;

class CViewSettingsSmtp : public CPageView, public ListEvents {
public:
    CViewSettingsSmtp(wxWindow* parent, const wxString& name, CSmtpServersPage& model, const PageServices& services);

    void OnShown() override;
    CCustomListBox& List() { return *m_list; }
    CSettingsPropertyGridCtrl& Grid() { return *m_grid; }

    void OnSelectionChanged(int index) override;
    void OnItemRemoved(int index) override;
    void OnItemRenamed(int index) override;
    void OnItemAdded(int index) override;

private:
    void FillServerList();
    void FillServerProperties();
    void OnChanging(wxPropertyGridEvent& event);
    void ShowModelState();
    void RunConnectionTest(wxPGProperty& row);

    CSmtpServersPage& m_model;
    CCustomListBox* m_list = nullptr;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
    CGroupExpansion m_expansion;
    bool m_bGridBuilt = false;
};

}  // namespace console
