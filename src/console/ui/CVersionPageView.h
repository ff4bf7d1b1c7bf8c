// CVersionPageView: the window of the version page: version, last update check, the number of
// available updates in the colours of the check's state, the account counts, "Version
// History" and "Get Latest Version" (under the busy cursor). Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/statbmp.h>

#include "console/model/CVersionPage.h"
#include "console/ui/CGroupCheck.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CVersionPageView : public CPageView {
public:
    CVersionPageView(wxWindow* parent, const wxString& name, CVersionPage& page, const PageServices& services);
    void OnShown() override { Render(); }
    void Render();
    void GetLatestVersion();
    CVersionPage& Page() const { return m_page; }

private:
    CColorStatic* Value(wxSizer* grid, const wxString& label);

    CVersionPage& m_page;
    wxStaticBitmap* m_icon = nullptr;
    CColorStatic* m_version = nullptr;
    CColorStatic* m_lastCheck = nullptr;
    CColorStatic* m_available = nullptr;
    CColorStatic* m_accounts = nullptr;
    CColorStatic* m_active = nullptr;
    wxButton* m_getLatest = nullptr;
};

}  // namespace console
