// The window of the header-fields page: a list grid with a check box and the field name per
// row (header "Active" / "Field name"), New and Delete beside it. Built-in rows are read-only;
// a typed name goes to the page model before the grid takes it, and a refused one leaves the
// row as it was. The check boxes are handed to the model after each click or key on the grid.
// Main (UI) thread only.
#pragma once

#include <wx/button.h>

#include "console/model/CViewSettingsReceiveHeader.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CViewSettingsReceiveHeaderView : public CPageView {
public:
    CViewSettingsReceiveHeaderView(wxWindow* parent, const wxString& name, CViewSettingsReceiveHeader& page,
                                   const PageServices& services);

    CListPropertyGridCtrl& Grid() { return *m_grid; }
    void PressNew();
    void PressDelete();

private:
    void AddRow(const CViewSettingsReceiveHeader::Field& field);
    // The row's position among the grid's rows; -1 for none.
    int RowIndex(wxPGProperty* property) const;
    void OnChanging(wxPropertyGridEvent& event);
    void SyncChecks();

    CViewSettingsReceiveHeader& m_page;
    CListPropertyGridCtrl* m_grid = nullptr;
    int m_nextRow = 0;  // makes every row's property name unique
};

}  // namespace console
