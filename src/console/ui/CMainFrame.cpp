#include "console/ui/CMainFrame.h"
#include "console/ui/WxText.h"

#include <algorithm>

#include <wx/busyinfo.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/propgrid/manager.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "app/CSorvane10App.h"
#include "console/model/LogFileView.h"
#include "console/ui/CCredentialsDialog.h"
#include "console/ui/ConsoleIcons.h"
#include "console/ui/CReportPageView.h"
#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kNavigationIndent = 56;  // DIP left of a page's caption and right of the longest
constexpr int kLeastLaidOut = 100;     // DIP: a smaller window is one GTK has not sized yet

// The page area's name of a page: its caption, or the receive sub-view's.
wxString PageName(int commandId)
{
    if (commandId >= kReceiveCommandBase)
        return WxText(kReceiveCaptions[static_cast<size_t>(commandId - kReceiveCommandBase)]);
    return WxText(kPages[static_cast<size_t>(commandId - kViewCommandBase)].captionId);
}

// The navigation's and the caption bar's icons, as the caption bar's 16-pixel images.
constexpr int kIconSize = 16;

// The navigation image of a page (the Receiving page's for a receive sub-view).
int PageImage(int commandId)
{
    const int page = commandId >= kReceiveCommandBase ? ID_VIEW_RECEIVING : commandId;
    return kPages[static_cast<size_t>(page - kViewCommandBase)].image;
}

// Ends the edit a grid in `window` still holds open, as leaving the editor would. A grid ends it
// only after its loss of focus has been handled, so the Save link's click (or the closing) runs
// first and would save without it.
void EndOpenEdits(wxWindow& window)
{
    if (auto* manager = dynamic_cast<wxPropertyGridManager*>(&window))
        (void)manager->GetGrid()->CommitChangesFromEditor();
    else if (auto* grid = dynamic_cast<wxGrid*>(&window))
        grid->DisableCellEditControl();  // closed, so the later focus loss reports nothing twice
    for (wxWindow* child : window.GetChildren())
        EndOpenEdits(*child);
}

}  // namespace

CMainFrame::CMainFrame(CSorvane10App& app, Prompt& prompt, Launcher& launcher, platform::RegistryStore registry)
    : wxFrame(nullptr, wxID_ANY, "Telmora Sorvane"),
      m_app(app), m_prompt(prompt), m_launcher(launcher),
      m_memberPicker(this, app, prompt),
      m_backend(app),
      m_pageServices{app, m_backend, prompt, m_statusLine, launcher, m_memberPicker, *this},
      m_model(app.m_config, m_backend, prompt, m_statusLine),
      m_saver(app.m_config, m_backend, m_model, prompt, m_statusLine, std::move(registry)),
      m_folderMove(app.m_config, m_backend, m_saver, prompt)
{
    m_backend.SetUpdateCredentialPrompt(
        [this](const update::CredentialRequest& request) { return AskCredentials(this, request); });
    auto* root = new wxPanel(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    BuildNavigation(root, columns);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(BuildCaptionBar(root), 0, wxEXPAND);
    middle->Add(BuildReceiveBar(root), 0, wxEXPAND);
    m_book = new wxSimplebook(root);
    middle->Add(m_book, 1, wxEXPAND);
    columns->Add(middle, 1, wxEXPAND);

    TasksPaneHandlers handlers{
        [this](int command) { OnAccountTask(command); },
        [this](int source) {
            m_model.SelectMailSource(source);
            Render();
        },
        [this] { (void)SaveSettings(); },
        [this] { ChooseSettingsFolder(); },
        [this](int kind) { ViewLogFile(m_app.m_logging, kind, m_prompt, m_launcher); },
        [this] {
            RereadMails();
            SelectView(ID_VIEW_MAILS);
        },
    };
    m_tasksPane = new CSorvaneTasksPane(root, app.m_config, std::move(handlers));
    m_paneForward.pane = m_tasksPane;
    columns->Add(m_tasksPane, 0, wxEXPAND);
    root->SetSizer(columns);

    BuildStatusBar();
    // GTK sizes a new frame once at 2 x 1 pixels while the window manager maps it: laid out at
    // that size, the panes would give their scroll bars less than their least length, which GTK
    // reports as a critical error. No real window is that small; the next size lays out.
    root->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (event.GetSize().x >= FromDIP(kLeastLaidOut) && event.GetSize().y >= FromDIP(kLeastLaidOut))
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // The window manager tells the size of its decorations only once the window is mapped: the
    // window is kept inside the work area with them.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { KeepInsideWorkArea(); });
    });
}

void CMainFrame::BuildNavigation(wxWindow* parent, wxSizer* sizer)
{
    m_navigation = new wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(170, -1)),
                                  wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_HAS_BUTTONS | wxTR_SINGLE | wxTR_FULL_ROW_HIGHLIGHT);
    // Each group and page has its own entry in the images, in the order the items are added.
    wxVector<wxBitmapBundle> icons;
    for (int group = 0; group < static_cast<int>(kNavigationGroups.size()); ++group) {
        icons.push_back(GroupIcon(group, kIconSize));
        for (int command : kNavigationGroups[static_cast<size_t>(group)].commands)
            if (command != 0)
                icons.push_back(PageIcon(PageImage(command), kIconSize));
    }
    m_navigation->SetImages(icons);

    const wxTreeItemId root = m_navigation->AddRoot("");
    int icon = 0;
    for (const NavigationGroup& group : kNavigationGroups) {
        const wxTreeItemId groupItem = m_navigation->AppendItem(root, WxText(group.captionId), icon++);
        m_navigation->SetItemBold(groupItem);
        for (int command : group.commands)
            if (command != 0)
                m_navigationItems[command] = m_navigation->AppendItem(groupItem, PageName(command), icon++);
        m_navigation->Expand(groupItem);
    }
    // As wide as its longest caption and its icon (GTK's fonts are wider than the old dialog units), with the
    // indent of a page's caption and a margin on the right.
    int widest = 0;
    for (const auto& [command, item] : m_navigationItems)
        widest = std::max(widest, m_navigation->GetTextExtent(m_navigation->GetItemText(item)).x);
    m_navigation->SetMinSize(wxSize(std::max(FromDIP(170), widest + FromDIP(kNavigationIndent + kIconSize + 4)), -1));
    m_navigation->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
        if (m_bRendering)
            return;
        const wxTreeItemId item = event.GetItem();
        for (const auto& [command, id] : m_navigationItems)
            if (id == item) {
                SelectView(command);
                return;
            }
        // A group's caption opens the group's first page.
        const wxTreeItemId top = m_navigation->GetRootItem();
        wxTreeItemIdValue cookie;
        int tab = 0;
        for (wxTreeItemId child = m_navigation->GetFirstChild(top, cookie); child.IsOk();
             child = m_navigation->GetNextChild(top, cookie), ++tab)
            if (child == item) {
                m_model.OnChangeActiveTab(tab);
                Render();
            }
    });
    sizer->Add(m_navigation, 0, wxEXPAND);
}

wxWindow* CMainFrame::BuildCaptionBar(wxWindow* parent)
{
    auto* bar = new wxPanel(parent);
    bar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    m_caption = new wxStaticText(bar, wxID_ANY, "");
    wxFont font = m_caption->GetFont();
    font.MakeBold().Scale(1.3f);
    m_caption->SetFont(font);
    m_caption->SetForegroundColour(*wxWHITE);
    m_captionIcon = new wxStaticBitmap(bar, wxID_ANY, wxBitmapBundle());
    m_captionIcon->SetName("captionIcon");
    // The caption on the left, the page's icon on the right.
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_caption, 1, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(6));
    sizer->Add(m_captionIcon, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(6));
    bar->SetSizer(sizer);
    return bar;
}

wxWindow* CMainFrame::BuildReceiveBar(wxWindow* parent)
{
    std::vector<wxString> texts;
    for (int command = ID_RECEIVE_HEADER_FIELDS; command <= ID_RECEIVE_RSS; ++command)
        texts.push_back(PageName(command));
    m_receiveBar = new CSettingsReceiveBar(parent, texts, [this](size_t index) {
        SelectReceiveView(ID_RECEIVE_HEADER_FIELDS + static_cast<int>(index));
    });
    m_receiveBar->Hide();
    return m_receiveBar;
}

void CMainFrame::BuildStatusBar()
{
    // An empty raised pane, the text pane over the rest, and the progress pane without border.
    wxStatusBar* bar = CreateStatusBar(3);
    const int widths[] = {FromDIP(130), -1, FromDIP(80)};
    bar->SetStatusWidths(3, widths);
    const int styles[] = {wxSB_RAISED, wxSB_NORMAL, wxSB_FLAT};
    bar->SetStatusStyles(3, styles);
    SetStatusBarPane(-1);  // the first pane stays empty: no help texts there
    m_gauge = new wxGauge(bar, wxID_ANY, 100);
    m_gauge->Hide();
    bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        PlaceGauge();
        event.Skip();
    });
}

void CMainFrame::PlaceGauge()
{
    wxRect field;
    // A status bar not laid out yet has empty fields: GTK refuses the negative size of their inside.
    if (!GetStatusBar()->GetFieldRect(2, field))
        return;
    field.Deflate(2);
    if (field.width > 0 && field.height > 0)
        m_gauge->SetSize(field);
}

void CMainFrame::SetMailsListed(unsigned int count)
{
    m_model.SetMailsListed(count);
    ShowStatusText();
}

void CMainFrame::ShowStatusText()
{
    const wxString text = wxString::FromUTF8(m_model.StatusText());
    if (GetStatusBar()->GetStatusText(1) != text)
        SetStatusText(text, 1);
}

void CMainFrame::ShowProgress(bool show)
{
    PlaceGauge();
    m_gauge->Show(show);
    if (show)
        m_gauge->Pulse();
}

// A page without a window of its own shows its name.
int CMainFrame::AddPage(const wxString& name, const ConsolePage::ViewMaker& makeView)
{
    wxWindow* page = makeView ? makeView(m_book, name) : nullptr;
    if (page == nullptr) {
        page = new CPageView(m_book, name);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(page, wxID_ANY, name), 0, wxALL, FromDIP(12));
        page->SetSizer(sizer);
    }
    m_book->AddPage(page, name);
    // Laid out at once: a hidden page is laid out only when the book is resized, and a list
    // that gets its rows at its creation size (the mail list on its first showing) makes GTK
    // size the list's scroll bar below nothing.
    page->Layout();
    return static_cast<int>(m_book->GetPageCount()) - 1;
}

void CMainFrame::CreateViews()
{
    wxBusyCursor wait;
    std::map<int, ConsolePage::ViewMaker> views;
    m_model.CreateViews([this, &views](int commandId, CMasterConfig&) {
        ConsolePage page = MakeConsolePage(commandId, m_pageServices);
        views[commandId] = std::move(page.makeView);
        return std::move(page.model);
    });
    for (int index = 1; index < kViewCount; ++index)
        if (index != 7 && m_model.View(index) != nullptr)
            m_pageIndex[m_model.View(index)] = AddPage(PageName(kViewCommandBase + index), views[kViewCommandBase + index]);
    for (int index = 1; index < kReceiveViewCount; ++index)
        m_pageIndex[m_model.ReceiveView(index)] =
            AddPage(PageName(kReceiveCommandBase + index), views[kReceiveCommandBase + index]);
    // The mail list is shown apart from the page tables; its model lives with the frame.
    ConsolePage report = MakeConsolePage(ID_VIEW_MAILS, m_pageServices);
    m_reportModel = std::move(report.model);
    m_reportPage = AddPage(PageName(ID_VIEW_MAILS), report.makeView);
    m_saver.CreateRegistryKey();  // once the tasks pane takes messages: a failure is told there
    Render();
}

wxSize CMainFrame::ContentClientSize() const
{
    const wxWindow& root = *GetChildren().front();
    // The pages' areas scroll, so the root's minimum holds none of their content: the largest
    // page's content, with its grids' values whole, widens and heightens the page area by what
    // it needs beyond the area's own minimum.
    wxSize pages;
    for (size_t page = 0; page < m_book->GetPageCount(); ++page)
        if (auto* view = dynamic_cast<CPageView*>(m_book->GetPage(page)))
            pages.IncTo(view->PreferredSize());
    wxSize grow = pages - m_book->GetEffectiveMinSize();
    grow.IncTo(wxSize(0, 0));
    return root.GetSizer()->GetMinSize() + grow;
}

void CMainFrame::FitToContent()
{
    const wxRect work = wxDisplay(this).GetClientArea();
    SetClientSize(ContentClientSize());
    KeepInsideWorkArea();
    Move(work.GetPosition() + (work.GetSize() - GetSize()) / 2);
}

void CMainFrame::KeepInsideWorkArea()
{
    const wxRect work = wxDisplay(this).GetClientArea();
    const wxSize room = work.GetSize() - (GetSize() - GetClientSize());
    // The smallest window the console is made for, where the screen has room for it.
    wxSize least = FromDIP(wxSize(800, 480));
    least.DecTo(room);
    if (GetMinClientSize() != least)
        SetMinClientSize(least);
    wxSize client = GetClientSize();
    client.DecTo(room);
    client.IncTo(least);
    if (client != GetClientSize())
        SetClientSize(client);
    // Moved back inside where it reaches out of the work area.
    wxPoint position = GetPosition();
    position.x = std::max(work.x, std::min(position.x, work.GetRight() + 1 - GetSize().x));
    position.y = std::max(work.y, std::min(position.y, work.GetBottom() + 1 - GetSize().y));
    if (position != GetPosition())
        Move(position);
}

void CMainFrame::SelectView(int commandId)
{
    wxBusyCursor wait;
    m_model.SelectView(commandId);
    Render();
}

void CMainFrame::SelectReceiveView(int commandId)
{
    m_model.SelectReceiveView(commandId);
    Render();
}

void CMainFrame::OnAccountTask(int commandId)
{
    RereadMails();  // choosing the account again is how the list is refreshed
    m_model.OnAccountTask(commandId, m_tasksPane->MailSource());
    Render();
}

void CMainFrame::RereadMails()
{
    if (auto* mails = dynamic_cast<CReportPageView*>(m_book->GetPage(static_cast<size_t>(m_reportPage))))
        mails->ReadAgain();
}

void CMainFrame::SetTasksPaneStatus(const std::string& text, bool expand, int logKind)
{
    m_model.SetTasksPaneStatus(text, expand, logKind);
}

void CMainFrame::ChooseSettingsFolder()
{
    wxDirDialog dialog(this, "Choose Settings Folder", wxString::FromUTF8(m_app.m_strDataFolder));
    if (dialog.ShowModal() != wxID_OK) {
        m_folderMove.ReportNoFolder(0);
        return;
    }
    m_folderMove.MoveTo(dialog.GetPath().utf8_string());
}

void CMainFrame::Render()
{
    m_bRendering = true;
    const CFormViewEx* shown = m_model.ShownPage();
    const int page = m_model.ReportShown() ? m_reportPage : (shown != nullptr ? m_pageIndex.at(shown) : 0);
    if (page >= 0 && m_book->GetSelection() != page) {
        if (auto* hidden = dynamic_cast<CPageView*>(m_book->GetCurrentPage()))
            hidden->OnHidden();
        m_book->ChangeSelection(static_cast<size_t>(page));
    }
    // Every showing, also of the page already shown (the model read its state again).
    if (auto* view = dynamic_cast<CPageView*>(m_book->GetCurrentPage()))
        view->OnShown();
    const int caption = m_model.CaptionCommand();
    if (caption != 0) {
        m_caption->SetLabel(PageName(caption));
        m_captionIcon->SetBitmap(PageIcon(PageImage(caption), kIconSize));
        if (const auto item = m_navigationItems.find(caption); item != m_navigationItems.end())
            m_navigation->SelectItem(item->second);
    }
    m_receiveBar->Show(m_model.ReceiveToolbarShown());
    m_receiveBar->CheckButton(static_cast<size_t>(m_model.CurrentReceiveView() - 1));
    m_tasksPane->Show(m_model.TasksPaneShown());
    m_tasksPane->ExpandSettingsGroup(m_model.SettingsGroupExpanded());
    if (m_model.MailsGroupExpanded())
        m_tasksPane->ExpandMailsGroup(true);
    m_tasksPane->HighlightAccount(m_model.HighlightedAccount());
    m_tasksPane->EnableSearch(m_model.SearchEnabled());
    ShowStatusText();
    GetChildren().front()->Layout();
    m_bRendering = false;
}

bool CMainFrame::SaveSettings()
{
    if (wxWindow* page = m_book->GetCurrentPage())
        EndOpenEdits(*page);
    const bool saved = m_saver.Save();
    Render();
    return saved;
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (wxWindow* page = m_book->GetCurrentPage())
        EndOpenEdits(*page);  // an open edit counts when asking whether to save
    if (!m_saver.CloseFrame() && event.CanVeto()) {
        event.Veto();  // the save failed: closing now would lose the changes
        return;
    }
    event.Skip();
}

}  // namespace console
