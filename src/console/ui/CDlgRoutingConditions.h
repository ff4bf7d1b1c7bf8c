// CDlgRoutingConditions: the modal dialog that edits a routing template's conditions (type,
// operator, must hold) through a RoutingConditionList over the configuration's scratch list.
// New appends a row, Delete removes the focused row without asking; OK ends with wxID_OK after
// the model's Ok, Cancel leaves the scratch list to the caller to ignore. Built afresh for every
// opening. Main (UI) thread only.
#pragma once

#include <wx/dialog.h>

#include "console/model/RoutingConditionList.h"

class wxButton;

namespace console {

class CCustGridWnd;

class CDlgRoutingConditions : public wxDialog {
public:
    CDlgRoutingConditions(wxWindow* parent, RoutingConditionList& model);

    CCustGridWnd& Grid() { return *m_grid; }
    void OnNew();
    void OnDelete();
    void OnOk();

private:
    void ShowRows();
    void OnCellChanged(int row, int col);

    RoutingConditionList& m_model;
    CCustGridWnd* m_grid = nullptr;
    wxButton* m_delete = nullptr;
};

}  // namespace console
