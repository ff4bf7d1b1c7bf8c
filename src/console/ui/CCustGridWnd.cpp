#include "console/ui/CCustGridWnd.h"
#include "console/ui/WxText.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include <algorithm>

#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kMarkerWidth = 14;
constexpr int kCaptionMargin = 16;  // DIP around a column's caption
constexpr int kMinWidth = 200;      // DIP: the grid scrolls below
constexpr int kMinHeight = 80;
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
    // A text stays in its cell: a long condition list would otherwise spill into an empty
    // destination beside it and look like the destination.
    SetDefaultCellOverflow(false);
    for (size_t index = 0; index < columns.size(); ++index) {
        const int col = static_cast<int>(index);
        const wxString caption = WxText(columns[index].captionId);
        SetColLabelValue(col, caption);
        // Never narrower than its caption: GTK's fonts are wider than the columns' old widths.
        m_widths.push_back(std::max(FromDIP(columns[index].width), CaptionWidth(caption, bold)));
        SetColSize(col, m_widths.back());
        SetColAttr(col, ColumnAttr(columns[index]));
        m_kinds.push_back(columns[index].kind);
    }
    // The grid scrolls its own columns, so a narrow page needs no scrolling of its own; the
    // condition list column takes the width the others leave.
    SetMinSize(FromDIP(wxSize(kMinWidth, kMinHeight)));
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        StretchConditionColumn();
        event.Skip();
    });
    Bind(wxEVT_GRID_SELECT_CELL, &CCustGridWnd::OnSelectCell, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CCustGridWnd::OnLeftClick, this);
    Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
        if (onChanged)
            onChanged(event.GetRow(), event.GetCol());
        event.Skip();
    });
}

int CCustGridWnd::CaptionWidth(const wxString& caption, const wxFont& font) const
{
    int width = 0;
    int height = 0;
    GetTextExtent(caption, &width, &height, nullptr, nullptr, &font);
    return width + FromDIP(kCaptionMargin);
}

void CCustGridWnd::StretchConditionColumn()
{
    const auto stretched = std::find(m_kinds.begin(), m_kinds.end(), CellKind::Ellipsis);
    if (stretched == m_kinds.end())
        return;
    const auto col = static_cast<int>(stretched - m_kinds.begin());
    int others = GetRowLabelSize();
    for (int other = 0; other < GetNumberCols(); ++other)
        if (other != col)
            others += GetColSize(other);
    const int width = std::max(m_widths[static_cast<size_t>(col)], GetClientSize().x - others);
    if (width != GetColSize(col))
        SetColSize(col, width);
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
