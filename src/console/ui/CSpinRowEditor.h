// CSpinRowEditor: the property grids' spin editor (a text field with up and down buttons) with
// its buttons at the size GTK needs. wx gives the buttons a fixed width narrower than the GTK
// spin button can be drawn in, which GTK reports as a warning each time the editor is drawn.
// Registered with the grids once; main (UI) thread only.
#pragma once

#include <wx/propgrid/advprops.h>

namespace console {

class CSpinRowEditor : public wxPGSpinCtrlEditor {
public:
    // The editor, registered with the grids at its first use.
    static wxPGEditor* Get();

    wxString GetName() const override { return "SorvaneSpinCtrl"; }
    wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty* property, const wxPoint& position,
                                  const wxSize& size) const override;
};

}  // namespace console
