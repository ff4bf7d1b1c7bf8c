#include "console/ui/CEllipsizingRenderer.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/propgrid/propgrid.h>

namespace console {

void CEllipsizingRenderer::Install()
{
    wxPGCellRenderer* current = wxPGGlobalVars->m_defaultRenderer;
    if (dynamic_cast<CEllipsizingRenderer*>(current) != nullptr)
        return;
    wxPGGlobalVars->m_defaultRenderer = new CEllipsizingRenderer;
    // The grids made so far hold a reference of their own to the renderer they started with.
    current->DecRef();
}

bool CEllipsizingRenderer::Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                                  int column, int item, int flags) const
{
    // A choice list's items and the editor's own drawing, an unset value and one of the grid's
    // common values are wx's; so is every text that fits.
    const bool plainCell = (flags & (Control | ChoicePopup)) == 0 && item == -1 && column <= 1;
    if (!plainCell || property->IsValueUnspecified() || property->GetCommonValue() >= 0)
        return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
    wxString text;
    wxPGCell cell;
    property->GetDisplayInfo(column, item, flags, &text, &cell);
    if (column == 1)
        text = property->GetValueAsString();  // what wx shows as the value (a password's mask)
    // Measured as drawn: with the cell's font and beside its image.
    const int offset = property->GetImageOffset(PreDrawCell(dc, rect, grid, cell, flags));
    const int room = rect.width - offset - 2 * wxPG_XBEFORETEXT;
    if (dc.GetTextExtent(text).x <= room) {
        PostDrawCell(dc, grid, cell, flags);
        return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
    }
    DrawText(dc, rect, offset, wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room));
    PostDrawCell(dc, grid, cell, flags);
    return true;
}

}  // namespace console
