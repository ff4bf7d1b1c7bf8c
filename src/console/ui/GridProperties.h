// The property classes the console adds to the grid's own: a check box with a text, a masked
// password row, a link row that shows its link's passwords masked, the 1-3
// slider row (a spin editor), the member picker row with its "..." button and the coloured
// connection-test row that runs its page's test when clicked (CPageGrid hands the click on).
// They are small adaptions of wx's properties that share one purpose, so they share this file.
// Owned by the grid once added. Main (UI) thread only.
#pragma once

#include <cstdint>

#include <wx/propgrid/props.h>

#include "console/model/CCheckBoxRow.h"
#include "console/model/ConsoleServices.h"

namespace console {

// A check box in the name column and an editable text as value (header-fields page). Clicks and
// keys go to its CCheckBoxRow through the grid (CPageGrid), which tells the page of a toggle.
class CCheckBoxEditProp : public wxStringProperty {
public:
    CCheckBoxEditProp(const wxString& name, const std::string& text, bool checked);
    CCheckBoxRow& Row() { return m_row; }
    bool IsChecked() const { return m_row.IsChecked(); }

private:
    // Draws the box for the current state into the name cell.
    void DrawCheckBox();

    CCheckBoxRow m_row;
};

// Shows one "*" per character; the grid empties its editor when the row is selected.
class CPasswordProp : public wxStringProperty {
public:
    CPasswordProp(const wxString& label, const wxString& name, const std::string& password);
};

// A link (a feed's address): the grid, its tooltips and every other text shown of the row give
// it as a link is shown everywhere, its passwords replaced by "***"; the editor, once the row is
// opened to change it, holds the link as stored, so a row opened and left keeps its value. A
// page reads the stored link with RowText.
class CLinkProp : public wxStringProperty {
public:
    CLinkProp(const wxString& label, const wxString& name, const std::string& link);
    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
};

class CSliderProp : public wxIntProperty {
public:
    CSliderProp(const wxString& label, const wxString& name, int value);
};

// A text row whose "..." button picks a name from the accounts; Cancel (or OK with nothing
// selected) keeps the value and the value may still be typed by hand.
class CCustomDlgProp : public wxLongStringProperty {
public:
    CCustomDlgProp(const wxString& label, const wxString& name, const wxString& value, MemberPicker& picker);

protected:
    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

private:
    MemberPicker& m_picker;
};

// Read-only; its value text shows in `m_clrText` (RGB): blue before a test, then green or red.
// The colour reaches the screen through SetResultColour once the row is in a grid.
class CConnectionTestProp : public wxStringProperty {
public:
    CConnectionTestProp(const wxString& label, const wxString& name, const wxString& value);
    void SetResultColour(std::uint32_t rgb);

private:
    std::uint32_t m_clrText;
};

}  // namespace console
