#include "console/ui/CPageGrid.h"

#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "console/model/CFormViewEx.h"
#include "console/model/PropertyRows.h"
#include "console/ui/CEllipsizingRenderer.h"
#include "console/ui/GridProperties.h"

namespace console {

namespace {

constexpr int kMinWidth = 160;  // DIP
constexpr int kMinHeight = 120;
constexpr int kIndentPerLevel = 10;   // DIP a sub-row's caption is further right
constexpr int kCaptionMargin = 16;    // DIP around a caption
constexpr int kValueMinWidth = 100;   // DIP of the values' start always shown beside the captions

// The rows' help texts belong in the grid's own description area: wx would also write them into
// the first field of the frame's status bar, which stays empty.
class PageGridRows : public wxPropertyGrid {
public:
    wxStatusBar* GetStatusBar() override { return nullptr; }
};

}  // namespace

CPageGrid::CPageGrid(wxWindow* parent, CFormViewEx& page, long style) : m_page(page)
{
    // Created here and not by the base's constructor: only from here on does wx call this
    // class's CreatePropertyGrid. Created at a size of its own, which the page's sizer changes:
    // at the default size the description box would be sized narrower than nothing.
    (void)Create(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(300, 200)),
                 style | wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
    // The creation size is no minimum: the grid may be as narrow as the smallest window's page
    // area leaves it beside the page's lists and buttons.
    SetMinSize(FromDIP(wxSize(kMinWidth, kMinHeight)));
    // The spin editor of the slider rows is one of wx's additional editors.
    wxPropertyGrid::RegisterAdditionalEditors();
    wxPropertyGrid::SetBoolChoices(wxString::FromUTF8(YesText()), wxString::FromUTF8(NoText()));
    CEllipsizingRenderer::Install();
    Bind(wxEVT_PG_CHANGED, &CPageGrid::OnChanged, this);
    Bind(wxEVT_PG_SELECTED, &CPageGrid::OnSelected, this);
    Bind(wxEVT_PG_DOUBLE_CLICK, &CPageGrid::OnDoubleClick, this);
    GetGrid()->Bind(wxEVT_LEFT_DOWN, &CPageGrid::OnGridMouse, this);
    GetGrid()->Bind(wxEVT_LEFT_DCLICK, &CPageGrid::OnGridMouse, this);
    GetGrid()->Bind(wxEVT_CHAR, &CPageGrid::OnGridChar, this);
}

wxPropertyGrid* CPageGrid::CreatePropertyGrid() const
{
    return new PageGridRows;
}

void CPageGrid::OnGridMouse(wxMouseEvent& event)
{
    wxPropertyGrid* grid = GetGrid();
    const wxPropertyGridHitTestResult hit = grid->HitTest(grid->CalcUnscrolledPosition(event.GetPosition()));
    // A click on the test row's value runs the test on every click, also when the row is
    // selected already, and opens no editor; the second half of a double click runs nothing
    // more.
    if (dynamic_cast<CConnectionTestProp*>(hit.GetProperty()) != nullptr && hit.GetColumn() == 1) {
        if (event.GetEventType() == wxEVT_LEFT_DOWN)
            RunConnectionTest(hit.GetProperty());
        return;
    }
    event.Skip();  // the grid still selects the row
    auto* row = dynamic_cast<CCheckBoxEditProp*>(hit.GetProperty());
    if (row == nullptr)
        return;
    // The name column holds nothing but the box.
    const bool onBox = hit.GetColumn() == 0;
    const bool wasChecked = row->IsChecked();
    row->Row().SetEnabled(row->IsEnabled());
    if (event.GetEventType() == wxEVT_LEFT_DCLICK)
        row->Row().DoubleClick(onBox);
    else
        row->Row().ClickName(onBox);
    ReportToggle(*row, wasChecked);
}

void CPageGrid::OnGridChar(wxKeyEvent& event)
{
    auto* row = dynamic_cast<CCheckBoxEditProp*>(GetGrid()->GetSelection());
    const wxChar character = event.GetUnicodeKey();
    if (row == nullptr || character == WXK_NONE || character < WXK_SPACE) {
        event.Skip();  // navigation keys keep working
        return;
    }
    const bool wasChecked = row->IsChecked();
    row->Row().PushChar(static_cast<char32_t>(character));
    ReportToggle(*row, wasChecked);
}

void CPageGrid::ReportToggle(CCheckBoxEditProp& row, bool wasChecked)
{
    if (row.IsChecked() == wasChecked)
        return;
    GetGrid()->RefreshProperty(&row);
    // Without this the toggle would reach no one and be lost at closing.
    m_page.OnPropertyChanged(row.GetName().utf8_string());
}

void CPageGrid::OnChanged(wxPropertyGridEvent& event)
{
    if (wxPGProperty* property = event.GetProperty())
        m_page.OnPropertyChanged(property->GetName().utf8_string());
    event.Skip();
}

void CPageGrid::OnSelected(wxPropertyGridEvent& event)
{
    wxPGProperty* property = event.GetProperty();
    if (dynamic_cast<CPasswordProp*>(property) != nullptr) {
        // The password is typed anew. ChangeValue sends no text event, so the grid does not
        // count the emptied editor as an edit: left without typing, the row keeps its password.
        if (auto* editor = wxDynamicCast(GetGrid()->GetEditorControl(), wxTextCtrl))
            editor->ChangeValue(wxString());
    }
    // A selected test row holds the grid's (read-only) editor over its value: clicks there
    // reach the editor, not the grid.
    if (dynamic_cast<CConnectionTestProp*>(property) != nullptr)
        if (wxWindow* editor = GetGrid()->GetEditorControl())
            editor->Bind(wxEVT_LEFT_DOWN, [this, property](wxMouseEvent&) { RunConnectionTest(property); });
    event.Skip();
}

void CPageGrid::OnDoubleClick(wxPropertyGridEvent& event)
{
    RunConnectionTest(event.GetProperty());
    event.Skip();
}

void CPageGrid::RunConnectionTest(wxPGProperty* property)
{
    if (dynamic_cast<CConnectionTestProp*>(property) == nullptr || !m_connectionTest)
        return;
    // The test runs inside the click; the row shows its result when it returns.
    m_connectionTest(*property);
    GetGrid()->RefreshProperty(property);
}

CSettingsPropertyGridCtrl::CSettingsPropertyGridCtrl(wxWindow* parent, CFormViewEx& page, int descriptionRows)
    : CPageGrid(parent, page, 0)
{
    // A new size moves the splitter; other rows shown or a longer value may ask another width.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitToRows(); });
    });
    for (const auto type : {wxEVT_PG_ITEM_EXPANDED, wxEVT_PG_ITEM_COLLAPSED, wxEVT_PG_CHANGED})
        Bind(type, [this](wxPropertyGridEvent& event) {
            event.Skip();
            CallAfter([this] { FitToRows(); });
        });
    // The description area is added once the grid has its first size: created with it, wx lays
    // the area out at its "not sized yet" width, a negative size that GTK refuses.
    SendSizeEvent();
    SetWindowStyleFlag(GetWindowStyleFlag() | wxPG_DESCRIPTION);
    SetDescBoxHeight(GetGrid()->GetRowHeight() * (descriptionRows + 1));
}

int CSettingsPropertyGridCtrl::CaptionsWidth() const
{
    const wxPropertyGrid& grid = *GetGrid();
    int captions = 0;
    for (auto row = grid.GetIterator(wxPG_ITERATE_VISIBLE); !row.AtEnd(); ++row) {
        const wxPGProperty* property = *row;
        if (property->IsCategory())
            continue;
        const int indent = FromDIP(kIndentPerLevel) * static_cast<int>(property->GetDepth());
        captions = std::max(captions, grid.GetTextExtent(property->GetLabel()).x + indent);
    }
    return captions + grid.GetMarginWidth() + FromDIP(kCaptionMargin);
}

int CSettingsPropertyGridCtrl::LongestValueWidth() const
{
    const wxPropertyGrid& grid = *GetGrid();
    int values = 0;
    for (auto row = grid.GetIterator(wxPG_ITERATE_VISIBLE); !row.AtEnd(); ++row)
        if (!(*row)->IsCategory())
            values = std::max(values, grid.GetTextExtent((*row)->GetDisplayedString()).x);
    return values;
}

// Whether the scroll bar shows now or not: a width that followed the bar would change the
// layout that shows or hides it.
int CSettingsPropertyGridCtrl::FrameWidth() const
{
    return GetSize().x - GetClientSize().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
}

int CSettingsPropertyGridCtrl::WidthWithValues(int values) const
{
    return std::max(FromDIP(kMinWidth), CaptionsWidth() + std::max(values, FromDIP(kValueMinWidth)) + FrameWidth());
}

int CSettingsPropertyGridCtrl::PreferredWidth() const
{
    return WidthWithValues(LongestValueWidth() + FromDIP(kCaptionMargin));
}

bool CSettingsPropertyGridCtrl::UpdateBestWidth()
{
    const int width = WidthWithValues(0);
    if (width == m_bestWidth)
        return false;
    m_bestWidth = width;
    InvalidateBestSize();
    return true;
}

wxSize CSettingsPropertyGridCtrl::DoGetBestSize() const
{
    return wxSize(m_bestWidth > 0 ? m_bestWidth : FromDIP(kMinWidth), GetMinSize().y);
}

void CSettingsPropertyGridCtrl::FitToRows()
{
    if (UpdateBestWidth())
        if (wxWindow* page = GetParent(); page != nullptr && page->GetSizer() != nullptr)
            page->Layout();
    PlaceSplitter();
}

void CSettingsPropertyGridCtrl::PlaceSplitter()
{
    // Set by the program, the splitter stays where it is put when the grid is resized or first
    // clicked, instead of moving to wx's idea of a good place. A grid too narrow for both
    // gives the values their start and the captions the rest, at least half.
    wxPropertyGrid& grid = *GetGrid();
    const int width = grid.GetClientSize().x;
    const int splitter = std::min(CaptionsWidth(), std::max(width - FromDIP(kValueMinWidth), width / 2));
    if (grid.GetSplitterPosition() != splitter)
        grid.SetSplitterPosition(splitter);
}

CListPropertyGridCtrl::CListPropertyGridCtrl(wxWindow* parent, CFormViewEx& page)
    : CPageGrid(parent, page, wxPG_SPLITTER_AUTO_CENTER)
{
    // The header shows the columns of the selected page; without one it would read past the
    // (empty) page list.
    AddPage();
    SelectPage(0);
    ShowHeader();
}

}  // namespace console
