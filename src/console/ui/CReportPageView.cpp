/*
 * Shows the report model's mail rows in a data view and runs mail actions on them. RowsModel
 * answers the control by row number, reading each cell, its sort order and its row style from
 * CReportModel. OnShown reads mails again only when the wanted account, source or search changed
 * or a new reading was asked for, then Refill resets the row count. Selection, menus and keys all
 * end in RunAction, which hands the selected row numbers to the model and refills.
 */
#include "console/ui/CReportPageView.h"
#include "console/ui/WxText.h"

#include <wx/busyinfo.h>
#include <wx/menu.h>
#include <wx/persist/dataview.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "console/model/ConsoleIds.h"
#include "console/ui/CMainFrame.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// The mail actions: the menu item ids (wx takes ids up to 0x7fff only) and their texts' string ids.
enum MailAction { ID_MAIL_PULL = 1, ID_MAIL_DELIVER, ID_MAIL_DELETE };
// Pairs a menu item id with the string id of its text.
struct MailActionItem {
    MailAction action;
    int textId;
};
constexpr MailActionItem kMailActions[] = {{ID_MAIL_PULL, 33797}, {ID_MAIL_DELIVER, 33798}, {ID_MAIL_DELETE, 33799}};

// Each enumerator is both the index into kColumns and the model column the view's column reads.
enum Column { ColServerId, ColId, ColSender, ColReceiver, ColSubject, ColDate, ColTime, ColSize, ColAttachment, ColStatus };

// Caption string id, width in DIP, whether the column shows at first, and the wxVariant type name
// given to the control.
struct ColumnInfo {
    int captionId;
    int width;
    bool shown;
    const char* type;
};
// Must stay in the order of Column: GetValueByRow and AddColumns index both by the same number.
constexpr ColumnInfo kColumns[] = {
    {202, 40, false, "long"},  {203, 40, false, "string"},  {204, 100, true, "string"}, {215, 100, false, "string"},
    {216, 200, true, "string"}, {217, 90, true, "string"}, {218, 90, true, "string"},  {219, 60, true, "double"},
    {220, 22, false, "bool"},  {221, 100, false, "long"},
};

}  // namespace

// The rows as the grid asks for them, by row number; sorting compares the cell values.
class CReportPageView::RowsModel : public wxDataViewIndexListModel {
public:
    explicit RowsModel(const CReportModel& model) : m_model(model) {}

    unsigned int GetColumnCount() const override { return std::size(kColumns); }
    // The type must match the variant GetValueByRow stores for that column, or the renderer cannot
    // show it.
    wxString GetColumnType(unsigned int column) const override { return kColumns[column].type; }

    void GetValueByRow(wxVariant& value, unsigned int index, unsigned int column) const override
    {
        // at() throws for a row number beyond the model's rows, so the control's row count must
        // come from Reset in Refill.
        const ReportRow& row = m_model.Rows().at(index);
        switch (column) {
        case ColServerId: value = static_cast<long>(row.serverIndex); break;
        case ColId: value = wxString::FromUTF8(row.id); break;
        case ColSender: value = wxString::FromUTF8(row.sender); break;
        case ColReceiver: value = wxString::FromUTF8(row.receiver); break;
        case ColSubject: value = wxString::FromUTF8(row.subject); break;
        case ColDate: value = wxString::FromUTF8(row.date); break;
        case ColTime: value = wxString::FromUTF8(row.time); break;
        case ColSize: value = row.sizeKb; break;
        case ColAttachment: value = row.attachment; break;
        // Everything past ColAttachment, that is ColStatus, lands here.
        default: value = static_cast<long>(row.status); break;
        }
    }
    // The rows are read-only: an edit is refused.
    bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }

    // By the cells' values (the index model's own order is the rows' order); equal dates go
    // by their times. The base comparison never answers "equal" (it falls back to the items'
    // order), so the dates are compared here first.
    int Compare(const wxDataViewItem& first, const wxDataViewItem& second, unsigned int column,
                bool ascending) const override
    {
        // When two dates are equal, the comparison switches to the time column: two mails of the
        // same day sort by their times.
        if (column == ColDate) {
            wxVariant firstDate, secondDate;
            GetValue(firstDate, first, ColDate);
            GetValue(secondDate, second, ColDate);
            if (firstDate.GetString() == secondDate.GetString())
                column = ColTime;
        }
        return wxDataViewModel::Compare(first, second, column, ascending);
    }
    bool HasDefaultCompare() const override { return false; }

    // Every cell of a row gets the row's style; false leaves the default look.
    bool GetAttrByRow(unsigned int index, unsigned int, wxDataViewItemAttr& attr) const override
    {
        switch (StyleOf(m_model.Rows().at(index))) {
        case RowStyle::Bold: attr.SetBold(true); return true;
        case RowStyle::Red: attr.SetColour(wxColour(255, 0, 0)); return true;
        default: return false;
        }
    }

private:
    const CReportModel& m_model;
};

CReportPageView::CReportPageView(wxWindow* parent, const wxString& name, CReportModel& model,
                                 const PageServices& services)
    : CPageView(parent, name), m_model(model), m_services(services)
{
    m_grid = new wxDataViewCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_MULTIPLE | wxDV_ROW_LINES);
    m_grid->SetName("sorvane10-ReportGridView");
    // The view holds a reference through wxObjectDataPtr; AssociateModel takes another for the
    // control.
    m_rows = new RowsModel(m_model);
    m_grid->AssociateModel(m_rows.get());
    AddColumns();
    // Newest first unless a kept layout says otherwise.
    m_grid->GetColumn(ColDate)->SetSortOrder(false);
    wxPersistenceManager::Get().RegisterAndRestore(m_grid);
    m_grid->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this](wxDataViewEvent& event) {
        // A right-click on an unselected row makes it the only selection, so the menu acts on the
        // row clicked; on a selected row the whole selection stays.
        if (event.GetItem().IsOk() && !m_grid->IsSelected(event.GetItem())) {
            m_grid->UnselectAll();
            m_grid->Select(event.GetItem());
        }
        ShowActionMenu();
    });
    m_grid->Bind(wxEVT_DATAVIEW_COLUMN_HEADER_RIGHT_CLICK, [this](wxDataViewEvent&) { ShowColumnChooser(); });
    m_grid->Bind(wxEVT_KEY_UP, &CReportPageView::OnKey, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
}

void CReportPageView::AddColumns()
{
    for (unsigned int column = 0; column < std::size(kColumns); ++column) {
        const ColumnInfo& info = kColumns[column];
        // The attachment column is a bool shown as a check box; every other column renders as text
        // of its type.
        wxDataViewRenderer* renderer = column == ColAttachment
                                           ? static_cast<wxDataViewRenderer*>(new wxDataViewToggleRenderer())
                                           : new wxDataViewTextRenderer(info.type);
        auto* added = new wxDataViewColumn(WxText(info.captionId), renderer, column, FromDIP(info.width), wxALIGN_LEFT,
                                           wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_SORTABLE |
                                               wxDATAVIEW_COL_REORDERABLE);
        // Only the attachment column is kept from shrinking below its width.
        if (column == ColAttachment)
            added->SetMinWidth(FromDIP(info.width));
        added->SetHidden(!info.shown);
        m_grid->AppendColumn(added);
    }
}

// Without a report, the account name is empty and the source is -1.
CReportPageView::Reading CReportPageView::Wanted() const
{
    const auto& report = m_services.frame.Model().Report();
    return {report ? report->accountName : std::string(), report ? report->source : -1,
            m_services.frame.TasksPane().GetSearchText()};
}

void CReportPageView::OnShown()
{
    const Reading wanted = Wanted();
    // m_readAgain starts true and OnHidden sets it, so the first showing, and any showing after
    // the page was hidden, reads.
    if (!m_readAgain && wanted == m_read)
        return;
    wxBusyCursor wait;
    // The model reads the frame's report account; the name in Reading only decides whether to read
    // again.
    m_model.ShowMails(m_services.frame.Model().ReportAccount(), wanted.source, wanted.search);
    m_read = wanted;
    m_readAgain = false;
    Refill();
}

void CReportPageView::Refill()
{
    const auto count = static_cast<unsigned int>(m_model.Rows().size());
    m_services.frame.ShowProgress(true);
    // Reset tells the index model the new row count; the control then asks for rows 0 to count -
    // 1.
    m_rows->Reset(count);
    m_services.frame.SetMailsListed(count);
    m_services.frame.ShowProgress(false);
    m_grid->Refresh();
}

std::vector<std::size_t> CReportPageView::Selection() const
{
    wxDataViewItemArray items;
    m_grid->GetSelections(items);
    std::vector<std::size_t> rows;
    for (const wxDataViewItem& item : items)
        rows.push_back(m_rows->GetRow(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CReportPageView::ShowActionMenu(const wxPoint& where)
{
    if (!m_grid->HasSelection())
        return;
    wxMenu menu;
    for (const MailActionItem& item : kMailActions)
        menu.Append(item.action, WxText(item.textId));
    // wxID_NONE comes back when the menu is dismissed without a choice.
    const int chosen = m_grid->GetPopupMenuSelectionFromUser(menu, where);
    if (chosen != wxID_NONE)
        RunAction(chosen);
}

// The Menu key (GTK reports it as WXK_MENU) opens the menu at the centre of the focused row,
// scrolled into view first.
void CReportPageView::ShowActionMenuAtFocus()
{
    // With no current item the first selected row is used; with neither there is no menu.
    wxDataViewItem focused = m_grid->GetCurrentItem();
    if (!focused.IsOk()) {
        wxDataViewItemArray selected;
        if (m_grid->GetSelections(selected) == 0)
            return;
        focused = selected.front();
    }
    m_grid->EnsureVisible(focused);
    const wxRect row = m_grid->GetItemRect(focused);
    // The row's rectangle is in the main window's coordinates: through screen coordinates it
    // becomes a point in the grid's own client area, where the menu opens.
    const wxPoint centre = m_grid->GetMainWindow()->ClientToScreen(row.GetPosition() + row.GetSize() / 2);
    ShowActionMenu(m_grid->ScreenToClient(centre));
}

// The header's menu: every column with a check mark when shown; choosing one toggles it.
void CReportPageView::ShowColumnChooser()
{
    wxMenu menu;
    // Menu ids are the column index plus one; chosen - 1 maps back to the column.
    for (unsigned int column = 0; column < m_grid->GetColumnCount(); ++column)
        menu.AppendCheckItem(static_cast<int>(column) + 1, m_grid->GetColumn(column)->GetTitle())
            ->Check(!m_grid->GetColumn(column)->IsHidden());
    const int chosen = m_grid->GetPopupMenuSelectionFromUser(menu);
    if (chosen == wxID_NONE)
        return;
    wxDataViewColumn* column = m_grid->GetColumn(static_cast<unsigned int>(chosen - 1));
    column->SetHidden(!column->IsHidden());
}

void CReportPageView::RunAction(int command)
{
    const std::vector<std::size_t> rows = Selection();
    if (rows.empty())
        return;
    wxBusyCursor wait;
    if (command == ID_MAIL_PULL)
        m_model.Pull(rows);
    else if (command == ID_MAIL_DELIVER)
        m_model.Deliver(rows);
    else if (!m_model.Delete(rows))
        return;
    // Row numbers change after an action, so the old selection is dropped before the rows are
    // shown again.
    m_grid->UnselectAll();
    Refill();
}

void CReportPageView::OnKey(wxKeyEvent& event)
{
    // Del acts only with a selection; any key handled here is not skipped on to the control.
    if (event.GetKeyCode() == WXK_DELETE && m_grid->HasSelection())
        RunAction(ID_MAIL_DELETE);
    else if (event.GetKeyCode() == WXK_MENU || event.GetKeyCode() == WXK_WINDOWS_MENU)
        ShowActionMenuAtFocus();
    else if (event.ControlDown() && (event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a'))
        m_grid->SelectAll();
    else
        event.Skip();
}

}  // namespace console
