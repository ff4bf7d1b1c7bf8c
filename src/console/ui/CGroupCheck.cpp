#include "console/ui/CGroupCheck.h"

namespace console {

CGroupCheck::CGroupCheck(wxWindow* parent, const wxString& label) : wxCheckBox(parent, wxID_ANY, label)
{
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        UpdateGroupControls();
        event.Skip();  // the page hears the click too
    });
}

void CGroupCheck::SetGroupbox(wxStaticBox* box)
{
    m_box = box;
    m_box->SetLabel(wxEmptyString);
    UpdateGroupControls();
}

void CGroupCheck::UpdateGroupControls()
{
    if (m_box == nullptr)
        return;
    const wxRect area = m_box->GetRect();
    const bool enable = IsChecked();
    for (wxWindow* sibling : GetParent()->GetChildren())
        if (sibling != this && sibling != m_box && sibling->GetRect().Intersects(area))
            sibling->Enable(enable);
}

void CColorStatic::SetTextColor(const wxColour& colour)
{
    SetForegroundColour(colour);
    Refresh();
    Update();
}

}  // namespace console
