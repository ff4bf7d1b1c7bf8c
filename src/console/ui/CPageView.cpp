/*
 * Keeps a page's scrollable area in step with its content. Layout lets each settings grid
 * recompute its best width, then calls FitInside to size the virtual area to the content, which
 * lays the page out again and re-enters Layout, then places each grid's splitter once the widths
 * are final. m_bFitting marks that nested call, which does only the base layout. PreferredSize
 * starts from the sizer's minimum size and widens it by the grids' preferred widths.
 */
#include "console/ui/CPageView.h"

#include <algorithm>

#include "console/ui/CPageGrid.h"
#include "console/ui/CSideColumnSizer.h"

namespace console {

CPageView::CPageView(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize())
{
    SetName(name);
    SetScrollRate(FromDIP(8), FromDIP(8));
}

bool CPageView::Layout()
{
    // The nested call comes from FitInside below: it lays out the sizer only, so the grid updates
    // and FitInside do not recurse.
    if (m_bFitting)
        return wxScrolledWindow::Layout();
    m_bFitting = true;
    // The settings grids' best widths follow the rows they show now.
    for (wxWindow* child : GetChildren())
        if (auto* grid = dynamic_cast<CSettingsPropertyGridCtrl*>(child))
            (void)grid->UpdateBestWidth();
    FitInside();
    // Splitters are placed after FitInside, when each grid has the width it will show at.
    for (wxWindow* child : GetChildren())
        if (auto* grid = dynamic_cast<CSettingsPropertyGridCtrl*>(child))
            grid->PlaceSplitter();
    m_bFitting = false;
    // The sizer layout itself happened in the nested call that FitInside made.
    return true;
}

wxSize CPageView::PreferredSize()
{
    wxSizer* sizer = GetSizer();
    if (sizer == nullptr)
        return wxSize();
    auto* sideColumn = dynamic_cast<CSideColumnSizer*>(sizer);
    // With a side-column sizer, the size taken is the one with the column beside the grid.
    wxSize size = sideColumn != nullptr ? sideColumn->BesideMinSize() : sizer->GetMinSize();
    // Each page has one grid, in a row with the page's lists or buttons.
    for (wxWindow* child : GetChildren())
        if (auto* grid = dynamic_cast<CSettingsPropertyGridCtrl*>(child); grid != nullptr && grid->IsShown())
            size.x += std::max(0, grid->PreferredWidth() - grid->GetEffectiveMinSize().x);
    return size;
}

}  // namespace console
