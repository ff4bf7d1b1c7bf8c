/*
 * Gives the member dialogs their shared frame. The constructor moves the given model onto the
 * heap, then creates the tree over it; m_model is declared before m_tree, so it exists first. A
 * derived dialog makes its side window and then calls LayOut, which places tree, side window and
 * buttons and fixes the fitted size.
 */
#include "console/ui/CMembersImportDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace console {

CMembersImportDialog::CMembersImportDialog(wxWindow* parent, CMemberTreeModel model, bool checkBoxes)
    : wxDialog(parent, wxID_ANY, "Account Members Import", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(std::make_unique<CMemberTreeModel>(std::move(model))),
      m_tree(new CMemberTreeCtrl(this, *m_model, checkBoxes))
{
    // The tree keeps at least 260 by 260 DIP, whatever it shows.
    m_tree->SetMinSize(FromDIP(wxSize(260, 260)));
}

void CMembersImportDialog::LayOut(wxWindow* besideTree)
{
    const int gap = FromDIP(8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_tree, 1, wxEXPAND);
    auto* side = new wxBoxSizer(wxVERTICAL);
    if (besideTree != nullptr)
        side->Add(besideTree, 0, wxEXPAND);
    row->Add(side, 0, wxEXPAND | wxLEFT, gap);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND | wxALL, gap);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(column);
    // The fitted size becomes the minimum, so the dialog can only be made larger.
    SetMinSize(GetSize());
    CentreOnParent();
}

}  // namespace console
