#include "console/ui/CRSSFeedsPageView.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <algorithm>

#include <wx/sizer.h>

#include "console/ui/GridProperties.h"
#include "console/ui/GridRows.h"
#include "console/ui/PageLayout.h"
#include "console/ui/CPageNotice.h"
#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kListWidth = 130;       // DIP
constexpr int kListLeastWidth = 90;   // DIP: room for the caption and the New and Delete buttons
constexpr int kBorder = 7;            // DIP around the list and the grid

}  // namespace

CRSSFeedsPageView::CRSSFeedsPageView(wxWindow* parent, const wxString& name, CRSSFeedsPage& page,
                                     const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    m_list = new CCustomListBox(this, *this, services.prompt);
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    SetListWidth(FromDIP(kListWidth));
    sizer->Add(Captioned(this, string_id::kFeedsCaption, m_list), 0, wxEXPAND | wxALL, FromDIP(kBorder));
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, FromDIP(kBorder));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    if (!m_page.IsEditable()) {
        // The list is never written while its file cannot be read: nothing may be edited here.
        m_notice = new CPageNotice(this, m_page.UnreadableListText());
        outer->Add(m_notice, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(kBorder));
        m_list->Disable();
        m_grid->Disable();
    }
    outer->Add(sizer, 1, wxEXPAND);
    SetSizer(outer);
    for (const std::string& description : m_page.FeedDescriptions())
        m_list->AddItem(description);
    // CPageGrid reports the edit to the page (which marks the configuration modified); the value
    // itself goes to the page here.
    m_grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
        if (wxPGProperty* property = event.GetProperty()) {
            const std::string field = property->GetName().utf8_string();
            m_page.SetField(field, RowText(*property).c_str());
            if (field == kFeedDescription)
                ListShownDescription();
        }
        event.Skip();
    });
}

bool CRSSFeedsPageView::Layout()
{
    FitListWidth();
    WrapNotice();
    return CPageView::Layout();
}

// The notice names a path and a parser's message: wrapped to the page's width, so all of it shows.
void CRSSFeedsPageView::WrapNotice()
{
    if (m_notice != nullptr)
        m_notice->WrapToPage(kBorder, kListLeastWidth);
}

// In a narrow page the list gives up width, down to its least, so that the grid beside it shows
// its captions whole and the start of its values.
void CRSSFeedsPageView::FitListWidth()
{
    (void)m_grid->UpdateBestWidth();
    const int room = GetClientSize().x - m_grid->GetBestSize().x - FromDIP(4 * kBorder);
    SetListWidth(std::clamp(room, FromDIP(kListLeastWidth), FromDIP(kListWidth)));
}

void CRSSFeedsPageView::SetListWidth(int width)
{
    m_list->SetMinSize(wxSize(width, -1));
    m_list->SetMaxSize(wxSize(width, -1));
}

void CRSSFeedsPageView::BuildGrid()
{
    m_grid->GetGrid()->Clear();
    if (m_page.HasShownFeed())
        AppendFeedRows();
    m_grid->FitToRows();
}

void CRSSFeedsPageView::AppendFeedRows()
{
    const FeedFields& feed = m_page.Shown();
    m_grid->Append(TextRow(WxText(483), kFeedDescription, feed.description, WxText(484)));
    auto* link = new CLinkProp(WxText(481), kFeedLink, feed.link);
    link->SetHelpString(WxText(482));
    m_grid->Append(link);
    m_grid->Append(OptionRow(WxText(479), kFeedRefreshRate, CRSSFeedsPage::RefreshRateOptions(), feed.refreshRate,
                             false, WxText(480)));
    auto* destination = new CCustomDlgProp(WxText(476), kFeedDestination, wxString::FromUTF8(feed.destination),
                                           m_services.memberPicker);
    destination->SetHelpString(WxText(477));
    m_grid->Append(destination);
}

// The list names the shown feed by the description its grid holds, which the feed takes at the
// next commit (a save, or another feed shown).
void CRSSFeedsPageView::ListShownDescription()
{
    if (m_page.HasShownFeed())
        m_list->SetItemText(m_page.Selected(), m_page.Shown().description);
}

void CRSSFeedsPageView::OnSelectionChanged(int index)
{
    m_page.OnSelectionChanged(index);
    BuildGrid();
}

void CRSSFeedsPageView::OnItemRemoved(int index)
{
    m_page.OnItemRemoved(index);
    BuildGrid();
}

void CRSSFeedsPageView::OnItemRenamed(int index)
{
    m_page.OnItemRenamed(index, m_list->GetItemText(index));
    if (wxPGProperty* description = m_grid->GetGrid()->GetPropertyByName(kFeedDescription))
        description->SetValueFromString(wxString::FromUTF8(m_page.Shown().description));
}

void CRSSFeedsPageView::OnItemAdded(int index)
{
    m_page.OnItemAdded(index, m_list->GetItemText(index));
    BuildGrid();
}

}  // namespace console
