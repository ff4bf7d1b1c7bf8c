#include "console/ui/CViewSettingsReceiveAttachmentsView.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/sizer.h>

#include "console/ui/CPageNotice.h"
#include "console/ui/CSideColumnSizer.h"
#include "console/ui/GridRows.h"
#include "console/ui/PageLayout.h"

namespace console {

namespace {

constexpr int kBorder = 10;             // DIP around the grid, the lists and the notice
constexpr int kLeastNoticeWidth = 200;  // DIP

}  // namespace

CViewSettingsReceiveAttachmentsView::CViewSettingsReceiveAttachmentsView(wxWindow* parent, const wxString& name,
                                                                         CViewSettingsReceiveAttachments& page,
                                                                         const PageServices& services)
    : CPageView(parent, name), m_page(page)
{
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    const CViewSettingsReceiveAttachments::Values& values = page.Shown();
    m_grid->Append(YesNoRow(WxText(455), "extract", values.extract ? 1 : 0, WxText(456)));
    m_grid->Append(YesNoRow(WxText(459), "notifyUser", values.notifyUser ? 1 : 0, WxText(460)));
    m_grid->Append(YesNoRow(WxText(457), "notifyPM", values.notifyPM ? 1 : 0, WxText(458)));
    m_grid->Append(OptionRow(WxText(461), "fileTypes", CViewSettingsReceiveAttachments::FileTypeOptions(),
                             values.fileTypes, false, WxText(462)));

    m_blacklist = new CCustomListBox(this, page.BlacklistEvents(), services.prompt);
    m_whitelist = new CCustomListBox(this, page.WhitelistEvents(), services.prompt);
    page.AttachLists(m_blacklist->Model(), m_whitelist->Model());
    // Shows what the page filled in.
    m_blacklist->SelectItem(-1);
    m_whitelist->SelectItem(-1);

    // The lists keep fixed widths (a list box's natural width follows its contents) and the
    // grid takes the rest; where the page is too narrow for them beside the grid, they stand
    // below it and share its width.
    m_blacklist->SetMinSize(FromDIP(wxSize(90, 160)));
    m_whitelist->SetMinSize(FromDIP(wxSize(90, 160)));
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(Captioned(this, string_id::kBlacklist, m_blacklist), 1, wxEXPAND | wxRIGHT, FromDIP(10));
    lists->Add(Captioned(this, string_id::kWhitelist, m_whitelist), 1, wxEXPAND);
    auto* sizer = new CSideColumnSizer(*this, FromDIP(kBorder));
    sizer->SetMain(m_grid);
    sizer->SetSide(lists, CSideColumnSizer::Side::Lists);
    if (page.ListsEditable()) {
        m_notice = new CPageNotice(this, page.MarkedListsText());
        m_notice->Show(!page.MarkedListsText().empty());
        // Only this view's list boxes change the lists, so the page calls it only while it lives.
        page.m_listsChanged = [this] { ShowMarks(); };
    } else {
        // The lists are never written while their file cannot be read: they take nothing here.
        m_notice = new CPageNotice(this, page.UnreadableListsText());
        m_blacklist->Disable();
        m_whitelist->Disable();
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_notice, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(kBorder));
    outer->Add(sizer, 1, wxEXPAND);
    SetSizer(outer);
    m_grid->Bind(wxEVT_PG_CHANGED, &CViewSettingsReceiveAttachmentsView::OnChanged, this);
}

void CViewSettingsReceiveAttachmentsView::ShowMarks()
{
    const std::string text = m_page.MarkedListsText();
    m_notice->SetText(text);
    m_notice->Show(!text.empty());
    Layout();
}

bool CViewSettingsReceiveAttachmentsView::Layout()
{
    if (m_notice->IsShown())
        m_notice->WrapToPage(kBorder, kLeastNoticeWidth);
    return CPageView::Layout();
}

void CViewSettingsReceiveAttachmentsView::OnChanged(wxPropertyGridEvent& event)
{
    CViewSettingsReceiveAttachments::Values& values = m_page.Edited();
    values.extract = RowYesNo(*m_grid->GetGrid()->GetProperty("extract")) != 0;
    values.notifyUser = RowYesNo(*m_grid->GetGrid()->GetProperty("notifyUser")) != 0;
    values.notifyPM = RowYesNo(*m_grid->GetGrid()->GetProperty("notifyPM")) != 0;
    values.fileTypes = RowText(*m_grid->GetGrid()->GetProperty("fileTypes"));
    event.Skip();  // the grid marks the configuration modified
}

}  // namespace console
