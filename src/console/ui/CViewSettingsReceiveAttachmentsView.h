// The window of the attachments page: the settings grid (extract, notify user, notify
// postmaster, file types) and the two type lists, "Blacklist" and "Whitelist", as editable list
// boxes beside it. Grid edits are handed to the page model, which stores them on the save; the
// list boxes report to the model directly. While the spam-lists file cannot be read, a notice
// above says so and the list boxes are disabled. Otherwise a notice above names the entries that
// are no types while there are any (the boxes show them in red). Main (UI) thread only.
#pragma once

#include "console/model/CViewSettingsReceiveAttachments.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CPageNotice;

class CViewSettingsReceiveAttachmentsView : public CPageView {
public:
    CViewSettingsReceiveAttachmentsView(wxWindow* parent, const wxString& name, CViewSettingsReceiveAttachments& page,
                                        const PageServices& services);
    CSettingsPropertyGridCtrl& Grid() { return *m_grid; }
    CCustomListBox& Blacklist() { return *m_blacklist; }
    CCustomListBox& Whitelist() { return *m_whitelist; }
    bool Layout() override;

private:
    void OnChanged(wxPropertyGridEvent& event);
    // The notice of the marked entries, shown while there are any.
    void ShowMarks();

    CViewSettingsReceiveAttachments& m_page;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
    CCustomListBox* m_blacklist = nullptr;
    CCustomListBox* m_whitelist = nullptr;
    CPageNotice* m_notice = nullptr;  // the file cannot be read, or the marked entries
};

}  // namespace console
