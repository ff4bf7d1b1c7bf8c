// CGroupCheck: a check box that captions a group box and enables the controls inside the box
// while it is checked: placed over the box, every sibling whose rectangle meets the box's, also
// one that only partly overlaps it; made the box's label (wxStaticBox with a label window, in
// a sizer), every child of the box. Never the box itself or the check box. CColorStatic: a label with its
// own text colour, repainted at once when the colour is set. Main (UI) thread only.
#pragma once

#include <wx/checkbox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace console {

class CGroupCheck : public wxCheckBox {
public:
    CGroupCheck(wxWindow* parent, const wxString& label);
    // Binds the group box (its own caption is cleared: the check box is the caption).
    void SetGroupbox(wxStaticBox* box);
    // Applies the check state to the controls inside the box.
    void UpdateGroupControls();

private:
    // The box was made with this check box as its label.
    bool IsBoxLabel() const;

    wxStaticBox* m_box = nullptr;
};

class CColorStatic : public wxStaticText {
public:
    CColorStatic(wxWindow* parent, const wxString& label) : wxStaticText(parent, wxID_ANY, label) {}
    void SetTextColor(const wxColour& colour);
};

}  // namespace console
