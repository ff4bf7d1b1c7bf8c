/*
 * Builds the mailing lists page: a lists box and a members box whose events pass through Forward
 * wrappers to the model's own handlers. Each wrapper then calls ShowMembers, so the members box is
 * redrawn and enabled from the model's state after every report. The model receives both boxes'
 * models before the first ShowMembers, and the page starts with no list selected.
 */
#include "console/ui/CViewSettingsReceiveMailinglistsView.h"

#include <wx/sizer.h>

#include "console/ui/PageLayout.h"
#include "platform/StringIds.h"

namespace console {

namespace {

// The multiple-pick dialog's mode that lists the accounts with their members.
constexpr int kImportFromAccounts = 0;

}  // namespace

// The model handles the event first; m_after runs afterwards, so ShowMembers sees the state the
// model has just set.
void CViewSettingsReceiveMailinglistsView::Forward::OnSelectionChanged(int index)
{
    m_page.OnSelectionChanged(index);
    m_after();
}

void CViewSettingsReceiveMailinglistsView::Forward::OnItemRemoved(int index)
{
    m_page.OnItemRemoved(index);
    m_after();
}

void CViewSettingsReceiveMailinglistsView::Forward::OnItemRenamed(int index)
{
    m_page.OnItemRenamed(index);
    m_after();
}

void CViewSettingsReceiveMailinglistsView::Forward::OnItemAdded(int index)
{
    m_page.OnItemAdded(index);
    m_after();
}

CViewSettingsReceiveMailinglistsView::CViewSettingsReceiveMailinglistsView(wxWindow* parent, const wxString& name,
                                                                           CViewSettingsReceiveMailinglists& page,
                                                                           const PageServices& services)
    : CPageView(parent, name),
      m_page(page),
      m_listsEvents(page.ListsEvents(), [this] { ShowMembers(); }),
      m_membersEvents(page.MembersEvents(), [this] { ShowMembers(); })
{
    m_lists = new CCustomListBox(this, m_listsEvents, services.prompt);
    m_members = new CMemberListBox(this, m_membersEvents, services.prompt, services.memberPicker);
    // Lets the members box import several members at once, with the pick dialog listing the
    // accounts.
    m_members->m_bMultiImport = 1;
    m_members->m_nImportMode = kImportFromAccounts;
    // The model gets both box models before any selection is made, so its handlers can fill the
    // members box from the start.
    page.AttachLists(m_lists->Model(), m_members->Model());
    // Starts with no list selected; ShowMembers then sets the members box for that state.
    m_lists->SelectItem(-1);
    ShowMembers();

    // Equal minimum widths, so the two boxes share the width equally whatever they hold.
    m_lists->SetMinSize(FromDIP(wxSize(150, 160)));
    m_members->SetMinSize(FromDIP(wxSize(150, 160)));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(Captioned(this, string_id::kMailingLists, m_lists), 1, wxEXPAND | wxALL, FromDIP(10));
    // This box leaves out the left border, so the gap between the two boxes is 10 DIP rather than
    // 20.
    sizer->Add(Captioned(this, string_id::kMembers, m_members), 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(10));
    SetSizer(sizer);
}

void CViewSettingsReceiveMailinglistsView::ShowMembers()
{
    // Applies the box's own selection again, so the box shows what the model has left in it.
    m_members->SelectItem(m_members->GetSelItem());
    // Without a selected list nothing could be stored: no New, Delete or import.
    m_members->Enable(m_page.CanAddMembers());
}

}  // namespace console
