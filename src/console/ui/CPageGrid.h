// The property grids of the console pages. CPageGrid is what both share: "Yes"/"No" as the words
// of every Yes/No row, every committed value reported to the page model at once (which marks
// the configuration modified, a check-box row's toggle too), a password row whose editor starts empty but keeps the password
// when left without typing, and the connection-test row's click handed to the page.
// CSettingsPropertyGridCtrl (settings pages: no header, a description area) and
// CListPropertyGridCtrl (header-fields page: a header row, no description) differ in their
// display switches, and the settings grid places its splitter itself. A caption or value longer
// than its cell ends in "..." there (CEllipsizingRenderer). Main (UI) thread only.
#pragma once

#include <functional>

#include <wx/propgrid/manager.h>

namespace console {

class CCheckBoxEditProp;
class CFormViewEx;

class CPageGrid : public wxPropertyGridManager {
public:
    // `connectionTest` runs the page's connection test (rows of class CConnectionTestProp).
    CPageGrid(wxWindow* parent, CFormViewEx& page, long style);
    void SetConnectionTest(std::function<void(wxPGProperty&)> connectionTest) { m_connectionTest = std::move(connectionTest); }

protected:
    wxPropertyGrid* CreatePropertyGrid() const override;

private:
    void OnChanged(wxPropertyGridEvent& event);
    void OnSelected(wxPropertyGridEvent& event);
    void OnDoubleClick(wxPropertyGridEvent& event);
    void RunConnectionTest(wxPGProperty* property);
    // Clicks and keys on check-box rows.
    void OnGridMouse(wxMouseEvent& event);
    void OnGridChar(wxKeyEvent& event);
    void ReportToggle(CCheckBoxEditProp& row, bool wasChecked);

    CFormViewEx& m_page;
    std::function<void(wxPGProperty&)> m_connectionTest;
};

class CSettingsPropertyGridCtrl : public CPageGrid {
public:
    // `descriptionRows`: the height of the description area in text lines.
    CSettingsPropertyGridCtrl(wxWindow* parent, CFormViewEx& page, int descriptionRows = 4);

    // After rows were added, removed, opened or closed: the page lays out again when the
    // grid's best width changed, and the splitter moves to where the captions end.
    void FitToRows();
    // Takes the captions of the rows shown into the grid's best width: every caption whole
    // beside the start of the values. True when it changed, so the page must lay out again.
    bool UpdateBestWidth();
    // The splitter where the captions end; in a grid too narrow for every caption whole beside
    // the start of the values further left, so the captions are cut and the values still show.
    void PlaceSplitter();
    // As wide as the captions and the longest value shown: the width the window opens with
    // where the screen has room.
    int PreferredWidth() const;

protected:
    wxSize DoGetBestSize() const override;

private:
    // Up to the splitter, with the margin left of the captions.
    int CaptionsWidth() const;
    int LongestValueWidth() const;
    // The border and a vertical scroll bar beside the two columns.
    int FrameWidth() const;
    // The grid's width with the captions whole and `values` (at least the values' start) for
    // the value column.
    int WidthWithValues(int values) const;

    int m_bestWidth = 0;
};

class CListPropertyGridCtrl : public CPageGrid {
public:
    CListPropertyGridCtrl(wxWindow* parent, CFormViewEx& page);
};

}  // namespace console
