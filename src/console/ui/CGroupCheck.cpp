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
    if (!IsBoxLabel())
        m_box->SetLabel(wxEmptyString);
    UpdateGroupControls();
}

void CGroupCheck::UpdateGroupControls()
{
    if (m_box == nullptr)
        return;
    const bool enable = IsChecked();
    if (IsBoxLabel()) {
        // Laid out by a sizer: what the box holds are its children, the check box among them.
        for (wxWindow* child : m_box->GetChildren())
            if (child != this)
                child->Enable(enable);
        return;
    }
    const wxRect area = m_box->GetRect();
    for (wxWindow* sibling : GetParent()->GetChildren())
        if (sibling != this && sibling != m_box && sibling->GetRect().Intersects(area))
            sibling->Enable(enable);
}

bool CGroupCheck::IsBoxLabel() const
{
    return GetParent() == m_box;
}

void CColorStatic::SetTextColor(const wxColour& colour)
{
    SetForegroundColour(colour);
    Refresh();
    Update();
}

}  // namespace console
