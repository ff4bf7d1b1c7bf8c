// The property grids of the console pages. CPageGrid is what both share: "Yes"/"No" as the words
// of every Yes/No row, every committed value reported to the page model at once (which marks
// the configuration modified, a check-box row's toggle too), a password row whose editor starts empty but keeps the password
// when left without typing, and the connection-test row's click handed to the page.
// CSettingsPropertyGridCtrl (settings pages: no header, a description area) and
// CListPropertyGridCtrl (header-fields page: a header row, no description) differ only in
// their display switches. Main (UI) thread only.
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

    // Sets the grid's minimum width to its captions and its longest value (of the rows shown);
    // true when that width changed, so the page must be laid out again.
    bool FitWidthToRows();
    // The splitter where the captions end: every caption whole, the values get the rest.
    void PlaceSplitter();

private:
    struct Widths {
        int captions = 0;  // up to the splitter, with the margin left of the captions
        int values = 0;
    };
    Widths RowWidths() const;
    // At least as wide as the captions and the values; the page lays out again when that
    // width changed, and the splitter stays where the captions end.
    void KeepCaptionsWhole();
};

class CListPropertyGridCtrl : public CPageGrid {
public:
    CListPropertyGridCtrl(wxWindow* parent, CFormViewEx& page);
};

}  // namespace console
