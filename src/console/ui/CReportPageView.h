// CReportPageView: the window of the mail list. A wxDataViewCtrl over the rows of
// CReportModel: ten columns of which five show at first (the header's context menu chooses
// the others), newest mail first, bold and red rows by status, several rows selectable. The
// layout (columns shown, widths, order, sort) is kept in the user's wx configuration under
// "sorvane10-ReportGridView". The context menu, the Menu key, Del and Ctrl+A run the model's
// actions on the selected rows. A showing reads the account, source and search the frame chose
// when the page was hidden before, when one of them changed or when ReadAgain asked for it;
// any other redraw (a save, a frame action) shows the rows already read.
// Main (UI) thread only.
#pragma once

#include <vector>

#include <wx/dataview.h>

#include "console/model/CReportModel.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CReportPageView : public CPageView {
public:
    CReportPageView(wxWindow* parent, const wxString& name, CReportModel& model, const PageServices& services);
    void OnShown() override;
    void OnHidden() override { m_readAgain = true; }
    void ReadAgain() { m_readAgain = true; }
    // Shows the model's rows again (after an action or a new reading).
    void Refill();
    wxDataViewCtrl& Grid() { return *m_grid; }

private:
    class RowsModel;
    // What a reading of the source depends on.
    struct Reading {
        std::string accountName;
        int source = -1;
        std::string search;
        bool operator==(const Reading&) const = default;
    };
    Reading Wanted() const;
    void AddColumns();
    std::vector<std::size_t> Selection() const;
    void ShowActionMenu(const wxPoint& where = wxDefaultPosition);
    void ShowActionMenuAtFocus();
    void ShowColumnChooser();
    void RunAction(int command);
    void OnKey(wxKeyEvent& event);

    CReportModel& m_model;
    const PageServices& m_services;
    wxDataViewCtrl* m_grid = nullptr;
    wxObjectDataPtr<RowsModel> m_rows;
    Reading m_read;
    bool m_readAgain = true;
};

}  // namespace console
