// CMainFrame: the console's main window. Navigation groups on the left, the caption bar, the
// Receiving area's toolbar and the pages in the middle, the tasks pane on the right, the status
// bar with its progress gauge below. Every page is built once, hidden, and shown when chosen;
// what is shown is decided by CMainFrameModel and only rendered here. Save, settings folder,
// closing and log files go to the models of those commands. Main (UI) thread only.
#pragma once

#include <map>
#include <memory>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/simplebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "console/backend/AppBackend.h"
#include "console/model/CMainFrameModel.h"
#include "console/model/CSettingsFolderMove.h"
#include "console/model/CSettingsSaver.h"
#include "console/model/StatusLine.h"
#include "console/ui/CSettingsReceiveBar.h"
#include "console/ui/CSorvaneTasksPane.h"
#include "console/ui/ConsolePages.h"
#include "console/ui/WxMemberPicker.h"

class CSorvane10App;

namespace console {

class CMainFrame : public wxFrame {
public:
    CMainFrame(CSorvane10App& app, Prompt& prompt, Launcher& launcher,
               platform::RegistryStore registry = platform::RegistryStore());

    // Builds every page, shows the home page and creates the registry store's key when missing
    // (a store this user cannot write is told in the tasks pane).
    void CreateViews();

    // Makes the window as large as its largest page and its columns ask for, within the
    // screen's work area, at least 800 x 480 DIP where the work area has room; centred in the
    // work area. A page still larger scrolls.
    void FitToContent();
    void SelectView(int commandId);
    void SelectReceiveView(int commandId);
    void OnAccountTask(int commandId);
    void SetTasksPaneStatus(const std::string& text, bool expand, int logKind);
    // Takes an edit still open in the shown page's grids, saves, then shows the shown page
    // again: a page that read its state back after the save (the scheduler page reads its task
    // again) shows what was really stored.
    bool SaveSettings();
    void ChooseSettingsFolder();
    void ShowProgress(bool show);
    // The mail list was filled with `count` mails: the status bar says so while it is shown.
    void SetMailsListed(unsigned int count);

    CMainFrameModel& Model() { return m_model; }
    CSorvaneTasksPane& TasksPane() { return *m_tasksPane; }
    // The window of the page shown now (the mail list's placeholder while it is shown).
    wxWindow* ShownWindow() const { return m_book->GetCurrentPage(); }
    wxString CaptionText() const { return m_caption->GetLabel(); }
    bool ReceiveToolbarShown() const { return m_receiveBar->IsShown(); }
    const CSettingsReceiveBar& ReceiveToolbar() const { return *m_receiveBar; }
    bool TasksPaneShown() const { return m_tasksPane->IsShown(); }

private:
    void BuildNavigation(wxWindow* parent, wxSizer* sizer);
    wxWindow* BuildCaptionBar(wxWindow* parent);
    wxWindow* BuildReceiveBar(wxWindow* parent);
    void BuildStatusBar();
    // The window and its minimum within the screen's work area, decorations included.
    void KeepInsideWorkArea();
    // The inside the window needs to show its columns and its largest page unscrolled.
    wxSize ContentClientSize() const;
    // The mail list reads its source at its next showing, also when nothing it reads changed.
    void RereadMails();
    int AddPage(const wxString& name, const ConsolePage::ViewMaker& makeView);
    void Render();
    void PlaceGauge();
    void ShowStatusText();
    void OnClose(wxCloseEvent& event);

    CSorvane10App& m_app;
    Prompt& m_prompt;
    Launcher& m_launcher;
    // The tasks pane is a child window made after the models; status texts reach it through this.
    struct PaneForward : StatusPane {
        void SetLogTask(const std::string& text, bool expand, int logKind) override
        {
            if (pane != nullptr)
                pane->SetLogTask(text, expand, logKind);
        }
        CSorvaneTasksPane* pane = nullptr;
    } m_paneForward;
    StatusLine m_statusLine{m_paneForward};  // what the pages and the save show in the pane
    CSorvaneTasksPane* m_tasksPane = nullptr;
    WxMemberPicker m_memberPicker;
    AppBackend m_backend;  // before the pages, which use it up to their end
    PageServices m_pageServices;
    CMainFrameModel m_model;
    CSettingsSaver m_saver;
    CSettingsFolderMove m_folderMove;
    wxTreeCtrl* m_navigation = nullptr;
    std::map<int, wxTreeItemId> m_navigationItems;  // command id -> item
    wxStaticText* m_caption = nullptr;
    wxStaticBitmap* m_captionIcon = nullptr;
    CSettingsReceiveBar* m_receiveBar = nullptr;
    wxSimplebook* m_book = nullptr;
    std::map<const CFormViewEx*, int> m_pageIndex;  // page model -> book page
    std::unique_ptr<CFormViewEx> m_reportModel;
    int m_reportPage = -1;
    wxGauge* m_gauge = nullptr;
    bool m_bRendering = false;
};

}  // namespace console
