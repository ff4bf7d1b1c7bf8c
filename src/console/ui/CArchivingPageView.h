// CArchivingPageView: the window of the archiving page: the mail archiving rows in a settings
// grid and the "Archive Mails Now" button. Edited rows go into the page model at once (and
// mark the configuration modified through the grid); the button runs the archiving under the
// busy cursor and the status bar's gauge. Main (UI) thread only.
#pragma once

#include "console/model/CArchivingPage.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CArchivingPageView : public CPageView {
public:
    CArchivingPageView(wxWindow* parent, const wxString& name, CArchivingPage& page, const PageServices& services);

    // The button's action (also what a test presses).
    void ArchiveMailsNow();

private:
    void OnRowChanged(wxPropertyGridEvent& event);

    CArchivingPage& m_page;
    const PageServices& m_services;
    CSettingsPropertyGridCtrl* m_grid = nullptr;
};

}  // namespace console
