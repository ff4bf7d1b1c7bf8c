#include "console/ui/CSideColumnSizer.h"

#include <algorithm>

namespace console {

CSideColumnSizer::CSideColumnSizer(wxWindow& page, int border) : wxBoxSizer(wxHORIZONTAL), m_page(page), m_border(border)
{
}

void CSideColumnSizer::SetMain(wxWindow* main)
{
    m_main = Add(main, 1, wxEXPAND | wxALL, m_border);
}

void CSideColumnSizer::SetMain(wxSizer* main)
{
    m_main = Add(main, 1, wxEXPAND | wxALL, m_border);
}

void CSideColumnSizer::SetSide(wxSizer* side, Side kind)
{
    m_side = Add(side, 0, wxTOP | wxRIGHT | wxBOTTOM, m_border);
    m_sideKind = kind;
}

int CSideColumnSizer::MainWidthWanted() const
{
    const wxWindow* main = m_main != nullptr ? m_main->GetWindow() : nullptr;
    if (main == nullptr)
        return 0;
    return std::max(0, main->GetBestSize().x - main->GetEffectiveMinSize().x);
}

wxSize CSideColumnSizer::CalcMin()
{
    Arrange(wxHORIZONTAL);
    const wxSize beside = wxBoxSizer::CalcMin();
    if (m_side == nullptr || beside.x + MainWidthWanted() <= m_page.GetClientSize().x)
        return beside;
    Arrange(wxVERTICAL);
    return wxBoxSizer::CalcMin();
}

wxSize CSideColumnSizer::BesideMinSize()
{
    Arrange(wxHORIZONTAL);
    const wxSize beside = wxBoxSizer::CalcMin();
    (void)CalcMin();  // back to the arrangement the page's width gives
    return beside;
}

// The flags are set on the items directly: wx checks them when an item is added, where an
// alignment across the sizer's direction is refused, not when the direction changes.
void CSideColumnSizer::Arrange(int orientation)
{
    SetOrientation(orientation);
    if (m_side == nullptr)
        return;
    const bool lists = m_sideKind == Side::Lists;
    const int stretch = lists ? static_cast<int>(wxEXPAND) : 0;
    if (orientation == wxHORIZONTAL)
        m_side->SetFlag(wxTOP | wxRIGHT | wxBOTTOM | stretch);
    else
        m_side->SetFlag(wxLEFT | wxRIGHT | wxBOTTOM | (lists ? stretch : static_cast<int>(wxALIGN_RIGHT)));
}

}  // namespace console
