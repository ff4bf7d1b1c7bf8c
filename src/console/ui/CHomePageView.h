// CHomePageView: the window of the home page: version and last update check with the update
// controls, the account counts, today's statistics with the verdict icon and the scheduled
// task's run times. Each showing renders what CHomePage read again; "Get Latest Version"
// brings the version page to the front and runs its command there. Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/statbmp.h>

#include "console/model/CHomePage.h"
#include "console/ui/CGroupCheck.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CHomePageView : public CPageView {
public:
    CHomePageView(wxWindow* parent, const wxString& name, CHomePage& page, const PageServices& services);
    void OnShown() override { Render(); }
    void Render();

private:
    // The columns of the page's grid.
    static constexpr int kIconColumn = 0;
    static constexpr int kCaptionColumn = 1;
    static constexpr int kValueColumn = 2;

    // A caption and its value (named "value") in row `row`; the value is returned.
    CColorStatic* Value(wxGridBagSizer* grid, int row, int label, const wxColour& colour);
    CColorStatic* Value(wxGridBagSizer* grid, int row, CColorStatic* caption, const wxColour& colour);
    void GetLatestVersion();

    CHomePage& m_page;
    const PageServices& m_services;
    wxStaticBitmap* m_versionIcon = nullptr;
    wxStaticBitmap* m_statisticsIcon = nullptr;
    CColorStatic* m_version = nullptr;
    CColorStatic* m_lastCheck = nullptr;
    wxCheckBox* m_checkUpdates = nullptr;
    wxButton* m_getLatest = nullptr;
    CColorStatic* m_accounts = nullptr;
    CColorStatic* m_active = nullptr;
    CColorStatic* m_pulled = nullptr;
    CColorStatic* m_delivered = nullptr;
    CColorStatic* m_failed = nullptr;
    CColorStatic* m_lastRun = nullptr;
    CColorStatic* m_nextRun = nullptr;
};

}  // namespace console
