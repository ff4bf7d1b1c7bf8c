// CDlgRoutingConditionValues: the modal dialog that edits the value texts of a routing rule's
// conditions through a RoutingConditionValueList over the configuration's scratch list. The
// conditions are shown read-only; OK ends with wxID_OK after the model's Ok. Built afresh for
// every opening. Main (UI) thread only.
#pragma once

#include <wx/dialog.h>

#include "console/model/RoutingConditionValueList.h"

namespace console {

class CCustGridWnd;

class CDlgRoutingConditionValues : public wxDialog {
public:
    CDlgRoutingConditionValues(wxWindow* parent, RoutingConditionValueList& model);

    CCustGridWnd& Grid() { return *m_grid; }
    void OnOk();

private:
    RoutingConditionValueList& m_model;
    CCustGridWnd* m_grid = nullptr;
};

}  // namespace console
