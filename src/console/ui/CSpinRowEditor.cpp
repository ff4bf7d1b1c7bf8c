#include "console/ui/CSpinRowEditor.h"

#include <algorithm>

#include <wx/propgrid/propgrid.h>

namespace console {

wxPGEditor* CSpinRowEditor::Get()
{
    static wxPGEditor* const editor = wxPropertyGrid::RegisterEditorClass(new CSpinRowEditor, "SorvaneSpinCtrl");
    return editor;
}

wxPGWindowList CSpinRowEditor::CreateControls(wxPropertyGrid* grid, wxPGProperty* property, const wxPoint& position,
                                              const wxSize& size) const
{
    wxPGWindowList controls = wxPGSpinCtrlEditor::CreateControls(grid, property, position, size);
    wxWindow* text = controls.GetPrimary();
    wxWindow* buttons = controls.GetSecondary();
    if (text == nullptr || buttons == nullptr)
        return controls;
    // The buttons as large as GTK draws them, at the right end of the value; the text field
    // keeps the rest of the row.
    const wxSize needed = buttons->GetBestSize();
    const wxRect row(position, size);
    const wxSize button(std::max(needed.x, buttons->GetSize().x), std::max(needed.y, row.height));
    buttons->SetSize(wxRect(wxPoint(row.GetRight() + 1 - button.x, row.y), button));
    text->SetSize(wxRect(text->GetPosition(), wxSize(std::max(row.width - button.x - 1, 0), text->GetSize().y)));
    return controls;
}

}  // namespace console
