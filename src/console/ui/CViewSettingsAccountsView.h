// CViewSettingsAccountsView: the window of the accounts page: the accounts list, the grid of the
// selected account and the members list of a domain account, side by side. It renders
// CViewSettingsAccounts and hands every list event, row edit and connection-test click to it,
// then shows the model's state again. Main (UI) thread only.
#pragma once

#include "console/model/CViewSettingsAccounts.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"
#include "console/ui/GridRows.h"

namespace console {

class CViewSettingsAccountsView : public CPageView {
public:
    CViewSettingsAccountsView(wxWindow* parent, const wxString& name, CViewSettingsAccounts& model,
                              const PageServices& services);
    void OnShown() override;

    CCustomListBox& AccountList() { return *m_accounts; }
    CMemberListBox& MemberList() { return *m_members; }
    CSettingsPropertyGridCtrl& Grid() { return *m_grid; }

private:
    // Forwards a list's events to the page, then shows the page's state again.
    struct Forward : ListEvents {
        Forward(CViewSettingsAccountsView& view, ListEvents& page) : m_view(view), m_page(page) {}
        void OnSelectionChanged(int index) override;
        void OnItemRemoved(int index) override;
        void OnItemRenamed(int index) override;
        void OnItemAdded(int index) override;
        CViewSettingsAccountsView& m_view;
        ListEvents& m_page;
    };

    // What the grid reports: the page gets the row's new text first, then the change.
    struct GridPage : CFormViewEx {
        explicit GridPage(CViewSettingsAccountsView& view) : CFormViewEx(view.m_model.Config()), m_view(view) {}
        void OnPropertyChanged(const std::string& property) override { m_view.OnRowChanged(property); }
        CViewSettingsAccountsView& m_view;
    };

    void ShowModelLater();
    void ShowModel();
    void BuildGrid();
    void ShowRowValues();
    void OnRowChanged(const std::string& name);
    void RunConnectionTest();

    CViewSettingsAccounts& m_model;
    Forward m_accountForward;
    Forward m_memberForward;
    GridPage m_gridPage;
    CCustomListBox* m_accounts = nullptr;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
    CMemberListBox* m_members = nullptr;
    wxSizer* m_membersColumn = nullptr;  // the members list under its caption
    CGroupExpansion m_expansion;
    int m_shownGeneration = -1;
    bool m_bBuilt = false;
    bool m_bShowPending = false;
};

}  // namespace console
