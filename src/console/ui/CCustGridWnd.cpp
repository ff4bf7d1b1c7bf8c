#include "console/ui/CCustGridWnd.h"
#include "console/ui/WxText.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include <algorithm>

#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kMarkerWidth = 14;
constexpr int kEllipsisWidth = 20;

// Text with a push button marked "..." at the right edge.
class EllipsisRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        const int width = std::min(grid.FromDIP(kEllipsisWidth), rect.width);
        wxRect text = rect;
        text.width -= width;
        wxGridCellStringRenderer::Draw(grid, attr, dc, text, row, col, isSelected);
        const wxRect button(rect.GetRight() - width + 1, rect.y, width, rect.height);
        wxRendererNative::Get().DrawPushButton(&grid, dc, button, 0);
        dc.SetTextForeground(grid.GetForegroundColour());
        dc.DrawLabel("...", button, wxALIGN_CENTRE);
    }
    wxGridCellRenderer* Clone() const override { return new EllipsisRenderer; }
};

wxGridCellAttr* ColumnAttr(const CCustGridWnd::Column& column)
{
    auto* attr = new wxGridCellAttr;
    switch (column.kind) {
    case CCustGridWnd::CellKind::Check:
        attr->SetRenderer(new wxGridCellBoolRenderer);
        attr->SetEditor(new wxGridCellBoolEditor);
        attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        break;
    case CCustGridWnd::CellKind::Choice: {
        wxArrayString options;
        for (const std::string& option : column.options)
            options.Add(wxString::FromUTF8(option));
        attr->SetEditor(new wxGridCellChoiceEditor(options, false));
        break;
    }
    case CCustGridWnd::CellKind::Ellipsis:
        attr->SetRenderer(new EllipsisRenderer);
        attr->SetReadOnly();
        break;
    case CCustGridWnd::CellKind::FixedText:
        attr->SetReadOnly();
        break;
    case CCustGridWnd::CellKind::Text:
        break;
    }
    return attr;
}

}  // namespace

CCustGridWnd::CCustGridWnd(wxWindow* parent, const wxString& name, const std::vector<Column>& columns)
    : wxGrid(parent, wxID_ANY)
{
    SetName(name);
    CreateGrid(0, static_cast<int>(columns.size()), wxGridSelectRows);
    SetRowLabelSize(FromDIP(kMarkerWidth));
    wxFont bold = GetLabelFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    SetLabelFont(bold);
    DisableDragRowSize();
    for (size_t index = 0; index < columns.size(); ++index) {
        const int col = static_cast<int>(index);
        SetColLabelValue(col, WxText(columns[index].captionId));
        SetColSize(col, FromDIP(columns[index].width));
        SetColAttr(col, ColumnAttr(columns[index]));
        m_kinds.push_back(columns[index].kind);
    }
    Bind(wxEVT_GRID_SELECT_CELL, &CCustGridWnd::OnSelectCell, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CCustGridWnd::OnLeftClick, this);
    Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
        if (onChanged)
            onChanged(event.GetRow(), event.GetCol());
        event.Skip();
    });
}

void CCustGridWnd::ClearRows()
{
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    ReportFocus();
}

int CCustGridWnd::AppendRow()
{
    AppendRows(1);
    const int row = GetNumberRows() - 1;
    SetRowLabelValue(row, "");
    return row;
}

void CCustGridWnd::SetText(int row, int col, const std::string& text)
{
    SetCellValue(row, col, wxString::FromUTF8(text));
}

void CCustGridWnd::SetCheck(int row, int col, bool checked)
{
    SetCellValue(row, col, checked ? "1" : "");
}

std::string CCustGridWnd::Text(int row, int col) const
{
    return GetCellValue(row, col).utf8_string();
}

bool CCustGridWnd::IsChecked(int row, int col) const
{
    return wxGridCellBoolEditor::IsTrueValue(GetCellValue(row, col));
}

int CCustGridWnd::FocusRow() const
{
    const int row = GetGridCursorRow();
    return row >= 0 && row < GetNumberRows() ? row : -1;
}

void CCustGridWnd::ReportFocus()
{
    if (onFocus)
        onFocus(FocusRow());
}

void CCustGridWnd::OnSelectCell(wxGridEvent& event)
{
    if (onFocus)
        onFocus(event.GetRow());
    event.Skip();
}

// The ellipsis opens a modal dialog after the click has been handled, so the grid is not in the
// middle of its mouse handling while the dialog runs.
void CCustGridWnd::OnLeftClick(wxGridEvent& event)
{
    // A click on the cell that already holds the cursor selects no cell, but it is a focus the
    // user gives all the same.
    if (onFocus)
        onFocus(event.GetRow());
    const int col = event.GetCol();
    if (col >= 0 && static_cast<size_t>(col) < m_kinds.size() && m_kinds[static_cast<size_t>(col)] == CellKind::Ellipsis &&
        onEllipsis) {
        const int row = event.GetRow();
        CallAfter([this, row] {
            if (onEllipsis)
                onEllipsis(row);
        });
    }
    event.Skip();
}

}  // namespace console
