// CCustGridWnd: the grid of the routing page and the two condition dialogs. A header row of
// bold captions, narrow row markers, and columns of one kind each: check box, drop-down list
// whose text cannot be typed, text with an ellipsis button (read-only; the button is reported),
// editable text or read-only text. It reports to its owner which row got the focus (-1: none),
// which cell the user finished changing and which ellipsis was pressed. Main (UI) thread only.
#pragma once

#include <wx/grid.h>

#include <functional>
#include <string>
#include <vector>

namespace console {

class CCustGridWnd : public wxGrid {
public:
    enum class CellKind { Check, Choice, Ellipsis, Text, FixedText };
    struct Column {
        int captionId;
        int width;  // DIP
        CellKind kind;
        std::vector<std::string> options;  // Choice only
    };

    CCustGridWnd(wxWindow* parent, const wxString& name, const std::vector<Column>& columns);

    // Removes every row.
    void ClearRows();
    int AppendRow();
    void SetText(int row, int col, const std::string& text);
    void SetCheck(int row, int col, bool checked);
    // A cell the owner does not let the user change (category-0 templates).
    void LockCell(int row, int col) { SetReadOnly(row, col, true); }
    std::string Text(int row, int col) const;
    bool IsChecked(int row, int col) const;
    int FocusRow() const;

    std::function<void(int row)> onFocus;
    std::function<void(int row, int col)> onChanged;
    std::function<void(int row)> onEllipsis;

private:
    void OnSelectCell(wxGridEvent& event);
    void OnLeftClick(wxGridEvent& event);
    void ReportFocus();
    int CaptionWidth(const wxString& caption, const wxFont& font) const;
    void StretchConditionColumn();

    std::vector<CellKind> m_kinds;
    std::vector<int> m_widths;  // each column's narrowest width
};

}  // namespace console
