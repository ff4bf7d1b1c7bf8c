/*
 * Builds the check-box tree dialog and passes its Select all button to the shared layout; OK keeps
 * every checked text.
 */
#include "console/ui/CDlgMultiMembersImport.h"

namespace console {

CDlgMultiMembersImport::CDlgMultiMembersImport(wxWindow* parent, CMemberTreeModel entries)
    : CMembersImportDialog(parent, std::move(entries), true), m_selectAll(new wxButton(this, wxID_ANY, "Select all"))
{
    m_selectAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAll(); });
    LayOut(m_selectAll);
}

void CDlgMultiMembersImport::OnSelectAll()
{
    Model().SelectAll();
    // The model changes the checks; ShowChecks makes the tree show them again.
    Tree().ShowChecks();
}

bool CDlgMultiMembersImport::TransferDataFromWindow()
{
    m_result = Model().CheckedTexts();
    return true;
}

}  // namespace console
